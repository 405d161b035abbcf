// Small utilities the control's dialogs share: numbers in the user's
// locale, lines of multi-line resource strings, recoloured bitmaps, the
// colour buttons and the numeric edit fields with their range check.
#pragma once

#include <windows.h>
#include <string>

// The user locale's decimal separator ("." when the locale gives none).
bool IsDecimalSeparator(const char* ch);
char DecimalSeparator();
// Test seam: a separator in place of the locale's (null: the locale's again).
void OverrideDecimalSeparator(const char* sep);
// The control's text read as a number, locale separators taken as "."; 0.0
// for an empty field.
double GetDlgItemDouble(HWND dialog, int id);
// value with two decimals in the user's locale, no grouping ("1,50").
std::string FormatLocale2(double value);

// Line n (from 0) of a text whose lines end with a line feed; double-byte
// characters are kept whole. False when the text has no such line (an
// empty text has only line 0).
bool ExtractLine(const char* text, std::string& out, int n);
// The character at p: lead * 256 + trail for a double-byte character.
unsigned MbcsCharAt(const char* p);

// The bitmap with every pure white pixel (0xFFFFFF) replaced by colour.
HBITMAP LoadBitmapRecoloured(HINSTANCE instance, UINT id, COLORREF colour);
// The bitmap with its light grey tones mapped to the button colours.
HBITMAP LoadBitmapImage(HINSTANCE instance, UINT id);

// A message string with its first two "%s" (or "%d") replaced by the
// given texts and "%%" by "%". Nothing else of the string is interpreted,
// so a damaged translation cannot reach a formatting function.
std::string FormatTwo(const std::string& pattern, const std::string& a, const std::string& b);

// A push button (BS_BITMAP) that shows a bitmap above a bar of its colour.
class CDColorButton
{
public:
    CDColorButton() = default;
    ~CDColorButton();
    CDColorButton(const CDColorButton&) = delete;
    CDColorButton& operator=(const CDColorButton&) = delete;

    // The button shows source (not owned) above a bar of colour.
    void Attach(HWND button, HBITMAP source, COLORREF colour);
    void SetColour(COLORREF colour);
    COLORREF Colour() const { return colour; }
    // Draws the canvas and sets it as the button's image.
    void Update();
    void Detach();

    HBITMAP source = nullptr;
    HBITMAP canvas = nullptr;
    COLORREF colour = 0;
    COLORREF outline = RGB(0x40, 0x40, 0x40);   // the bar's border
    HWND button = nullptr;
    RECT client = {};
    int width = 0, height = 0;
};

// An EDIT control subclassed to take numbers only, with a range checked
// when the focus leaves it.
class CDNumericEdit
{
public:
    CDNumericEdit() = default;
    virtual ~CDNumericEdit();
    CDNumericEdit(const CDNumericEdit&) = delete;
    CDNumericEdit& operator=(const CDNumericEdit&) = delete;

    // Digits, "+" and "-"; in real mode one locale decimal separator.
    virtual bool IsValidText(const char* text) const;

    bool Attach(HWND dialog, int id);
    void Detach();
    void SetIntRange(long min, long max, UINT errorId);
    void SetRealRange(double min, double max, UINT errorId);
    // Run on every EN_UPDATE: an invalid text beeps and the last valid text
    // and selection come back.
    void Validate();
    // The range check of the focus leaving for `to`; true when the value
    // is in range (or nothing is checked). Out of range, the message is
    // shown and the focus returns to the field.
    bool CheckRange(HWND to);
    // The last valid text read as the field's kind of number, and whether
    // it is inside the range.
    bool InRange() const;

    HWND edit = nullptr;
    HWND dialog = nullptr;
    int id = 0;
    WNDPROC editProc = nullptr;
    char lastValid[101] = "";
    UINT errorId = 0;
    HINSTANCE instance = nullptr;   // where errorId lives; the language library unless set
    bool hasRange = false;
    bool real = false;
    long minInt = 0, maxInt = 0;
    double minReal = 0, maxReal = 0;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l);
};
