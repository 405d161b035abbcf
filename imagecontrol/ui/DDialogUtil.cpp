/*
 * Helpers for dialogs that read and show numbers in the user's format, and two classes that attach
 * to existing controls. Decimal numbers go through LocaleDecimal, so an overridden separator
 * reaches parsing, formatting and the typing check alike. CDNumericEdit subclasses an edit field:
 * Validate keeps the last acceptable text in lastValid, and the window procedure has CheckRange
 * test that text when the focus leaves. CDColorButton paints a bitmap of its own and hands it to
 * its button. Both classes undo their attachment in Detach, which their destructors call.
 */
#include "DDialogUtil.h"
#include "DLanguage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// While this is empty, the separator comes from the user's locale.
std::string g_decimalOverride;

// The result is never empty, which DecimalSeparator relies on when it takes the first byte. It can
// be longer than one byte, so other callers step by its size.
std::string LocaleDecimal()
{
    if (!g_decimalOverride.empty()) return g_decimalOverride;
    char sep[4] = "";
    if (!GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, sizeof sep) || !sep[0])
        return ".";
    return sep;
}

// Name of the window property through which the static Proc finds the object that belongs to an
// edit field.
const char* const kEditProp = "CDNumericEdit";

// While one field shows its range message, the focus moves that the box
// causes must not start the check of another field (the two would take the
// focus from each other without end).
bool g_checking = false;

}  // namespace

void OverrideDecimalSeparator(const char* sep) { g_decimalOverride = sep ? sep : ""; }

// Compares only the start of ch, so a pointer into the middle of a longer text works.
bool IsDecimalSeparator(const char* ch)
{
    if (!ch || !*ch) return false;
    std::string sep = LocaleDecimal();
    return std::strncmp(ch, sep.c_str(), sep.size()) == 0;
}

char DecimalSeparator() { return LocaleDecimal()[0]; }

// Turns the locale's separator into a point before atof reads the text: with a comma as separator,
// "2,5" becomes "2.5". An empty field gives 0, and atof stops at the first character it cannot
// use, so "12x" gives 12.
double GetDlgItemDouble(HWND dialog, int id)
{
    char text[1025] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    if (!text[0]) return 0.0;
    std::string sep = LocaleDecimal(), s;
    for (const char* p = text; *p;) {
        if (std::strncmp(p, sep.c_str(), sep.size()) == 0) {
            s += '.';
            p += sep.size();
        } else {
            s += *p++;
        }
    }
    return atof(s.c_str());
}

std::string FormatLocale2(double value)
{
    char plain[64];
    // GetNumberFormatA takes its input with a plain point, whatever separator the output is to
    // have.
    std::snprintf(plain, sizeof plain, "%.2f", value);
    std::string sep = LocaleDecimal();
    NUMBERFMTA f = {};
    f.NumDigits = 2;
    char lz[4] = "1";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ILZERO, lz, sizeof lz);
    f.LeadingZero = lz[0] == '0' ? 0 : 1;
    // No digit grouping: 1234.5 comes out as 1234 plus separator plus 50, a form that
    // GetDlgItemDouble can read back.
    f.Grouping = 0;
    f.lpDecimalSep = const_cast<char*>(sep.c_str());
    char thousand[] = "";
    f.lpThousandSep = thousand;
    f.NegativeOrder = 1;
    char out[1024];
    if (GetNumberFormatA(LOCALE_USER_DEFAULT, 0, plain, &f, out, sizeof out) > 0) return out;
    // When the system cannot format the number, the plain text is used with its point exchanged
    // for the separator.
    std::string s = plain;
    size_t dot = s.find('.');
    if (dot != std::string::npos) s.replace(dot, 1, sep);
    return s;
}

bool ExtractLine(const char* text, std::string& out, int n)
{
    out.clear();
    if (!text || n < 0) return false;
    const char* p = text;
    for (int line = 0; line < n; ++line) {
        while (*p && *p != '\n') p += (IsDBCSLeadByte(BYTE(*p)) && p[1]) ? 2 : 1;
        if (!*p) return false;
        ++p;
    }
    const char* start = p;
    while (*p && *p != '\n') p += (IsDBCSLeadByte(BYTE(*p)) && p[1]) ? 2 : 1;
    out.assign(start, p);
    return true;
}

// A lead byte right before the terminator counts as a single byte, so the terminator is never
// taken for a trail byte. The BYTE casts keep bytes above 127 from turning negative.
unsigned MbcsCharAt(const char* p)
{
    if (!p || !*p) return 0;
    if (IsDBCSLeadByte(BYTE(*p)) && p[1]) return unsigned(BYTE(p[0])) * 256 + BYTE(p[1]);
    return BYTE(*p);
}

// White pixels take the given colour, the others stay. The caller owns the bitmap and deletes it.
HBITMAP LoadBitmapRecoloured(HINSTANCE instance, UINT id, COLORREF colour)
{
    HBITMAP bmp = static_cast<HBITMAP>(
        LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bmp) return nullptr;
    DIBSECTION ds;
    // Without DIB section data the bitmap is returned as loaded, not recoloured.
    if (GetObjectA(bmp, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits) return bmp;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    for (int y = 0; y < ds.dsBm.bmHeight; ++y)
        for (int x = 0; x < ds.dsBm.bmWidth; ++x)
            if (GetPixel(dc, x, y) == RGB(255, 255, 255)) SetPixel(dc, x, y, colour);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}

HBITMAP LoadBitmapImage(HINSTANCE instance, UINT id)
{
    HBITMAP bmp = static_cast<HBITMAP>(
        LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    if (!bmp) return nullptr;
    // The same mapping pixel by pixel, for a loader that leaves the tones
    // as they are (the mapped colours are left alone where it did map them).
    const COLORREF from[3] = {RGB(128, 128, 128), RGB(192, 192, 192), RGB(223, 223, 223)};
    const COLORREF to[3] = {GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DFACE),
                            GetSysColor(COLOR_3DLIGHT)};
    BITMAP b = {};
    GetObjectA(bmp, sizeof b, &b);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    for (int y = 0; y < b.bmHeight; ++y)
        for (int x = 0; x < b.bmWidth; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            // The comparison uses the colour read before the loop, so a pixel just replaced is not
            // mapped a second time when its new colour equals a later entry of the table.
            for (int i = 0; i < 3; ++i)
                if (c == from[i] && from[i] != to[i]) SetPixel(dc, x, y, to[i]);
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}

// Fills a pattern without printf, so a pattern with too many placeholders cannot read missing
// arguments: a third one is copied as it stands. %s and %d are treated alike, first a, then b. "%d
// to %d%%" with "1" and "9" gives "1 to 9%". Inserted text is not searched for placeholders again.
std::string FormatTwo(const std::string& pattern, const std::string& a, const std::string& b)
{
    std::string out;
    int used = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            char c = pattern[i + 1];
            if (c == '%') { out += '%'; ++i; continue; }
            if ((c == 's' || c == 'd') && used < 2) { out += used++ ? b : a; ++i; continue; }
        }
        out += pattern[i];
    }
    return out;
}

// Colour button

CDColorButton::~CDColorButton() { Detach(); }

// The source bitmap is used but not owned, so it must outlive the attachment. Attaching the same
// button again keeps the canvas; another button releases the old one first.
void CDColorButton::Attach(HWND b, HBITMAP src, COLORREF c)
{
    if (button != b) Detach();
    button = b;
    source = src;
    colour = c;
    Update();
}

void CDColorButton::SetColour(COLORREF c)
{
    colour = c;
    Update();
}

void CDColorButton::Detach()
{
    // The button lets go of the canvas before it is deleted; the window may already be gone by
    // then.
    if (button && IsWindow(button))
        SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, 0);
    if (canvas) DeleteObject(canvas);
    canvas = nullptr;
    button = nullptr;
    source = nullptr;
}

// Repaints the whole canvas: face colour, the source centred with its top a fifth of the way down,
// then the colour bar. The canvas is created on the first call that finds a usable size.
void CDColorButton::Update()
{
    if (!button) return;
    GetClientRect(button, &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return;
    BITMAP sb = {};
    bool haveSource = source && GetObjectA(source, sizeof sb, &sb) > 0;
    if (!canvas) {
        // The canvas takes the source's colour format, so that the source
        // copies into it as it is; without one, the screen's.
        if (haveSource && sb.bmBitsPixel > 1) {
            canvas = CreateBitmap(width, height, sb.bmPlanes, sb.bmBitsPixel, nullptr);
        } else {
            HDC screen = GetDC(nullptr);
            canvas = CreateCompatibleBitmap(screen, width, height);
            ReleaseDC(nullptr, screen);
        }
        if (!canvas) return;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBmp = SelectObject(dc, canvas);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
    if (haveSource) {
        HDC sdc = CreateCompatibleDC(nullptr);
        HGDIOBJ sold = SelectObject(sdc, source);
        BitBlt(dc, (width - sb.bmWidth) / 2, int(0.2 * height), sb.bmWidth, sb.bmHeight, sdc, 0, 0,
               SRCCOPY);
        SelectObject(sdc, sold);
        DeleteDC(sdc);
    }
    HPEN pen = CreatePen(PS_SOLID, 1, outline);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, brush);
    // The bar is 5 pixels high and ends a fifth above the bottom: at 50 by 40 it spans 10 to 40
    // across and 27 to 32 down.
    Rectangle(dc, int(0.2 * width), int(height - 0.2 * height - 5), int(width - 0.2 * width),
              int(height - 0.2 * height));
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(pen);
    DeleteObject(brush);
    // The canvas has to leave this device context before the button can use it, as a bitmap can be
    // selected into only one at a time.
    SelectObject(dc, oldBmp);
    DeleteDC(dc);
    SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(canvas));
    InvalidateRect(button, nullptr, FALSE);
}

// Numeric edit

CDNumericEdit::~CDNumericEdit() { Detach(); }

// Judges text that may be half typed, so an empty field and a lone "-" pass, and signs are
// accepted at any position. A separator passes once, and only in real mode.
bool CDNumericEdit::IsValidText(const char* text) const
{
    bool separator = false;
    for (const char* p = text; *p;) {
        if ((*p >= '0' && *p <= '9') || *p == '+' || *p == '-') {
            ++p;
        } else if (real && !separator && IsDecimalSeparator(p)) {
            separator = true;
            p += LocaleDecimal().size();
        } else {
            return false;
        }
    }
    return true;
}

bool CDNumericEdit::Attach(HWND dlg, int control)
{
    Detach();
    HWND h = GetDlgItem(dlg, control);
    if (!h) return false;
    edit = h;
    dialog = dlg;
    id = control;
    GetWindowTextA(edit, lastValid, sizeof lastValid);
    // Stored before the procedure is replaced, because Proc looks it up from its first message on.
    // The property holds this object's address, so the object must not move while attached.
    SetPropA(edit, kEditProp, this);
    editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
    return true;
}

void CDNumericEdit::Detach()
{
    if (edit && IsWindow(edit) && editProc) {
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc));
        RemovePropA(edit, kEditProp);
    }
    edit = nullptr;
    editProc = nullptr;
}

void CDNumericEdit::SetIntRange(long min, long max, UINT error)
{
    hasRange = true;
    real = false;
    minInt = min;
    maxInt = max;
    errorId = error;
}

// Besides the limits, both of which are allowed values, this switches the field to real mode and
// so lets a decimal separator through; SetIntRange switches that off.
void CDNumericEdit::SetRealRange(double min, double max, UINT error)
{
    hasRange = true;
    real = true;
    minReal = min;
    maxReal = max;
    errorId = error;
}

// Accepts the field's text as the new lastValid or puts the old one back. At most 100 characters
// are read, and lastValid must have room for them and the terminator.
void CDNumericEdit::Validate()
{
    if (!edit) return;
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    char text[101] = "";
    GetWindowTextA(edit, text, sizeof text);
    if (IsValidText(text)) {
        std::strcpy(lastValid, text);
        return;
    }
    MessageBeep(UINT(-1));
    SetWindowTextA(edit, lastValid);
    // The caret steps back over the rejected character: an x typed after "12" leaves it at 3, and
    // it returns to 2. At 0 it stays.
    SendMessageA(edit, EM_SETSEL, start ? start - 1 : 0, end ? end - 1 : 0);
}

// Tests lastValid, not the window's text, so Validate must have run after the latest change. An
// empty text counts as 0.
bool CDNumericEdit::InRange() const
{
    if (!hasRange) return true;
    if (real) {
        std::string s;
        for (const char* p = lastValid; *p; ++p) s += IsDecimalSeparator(p) ? '.' : *p;
        double v = atof(s.c_str());
        return v >= minReal && v <= maxReal;
    }
    long v = atol(lastValid);
    return v >= minInt && v <= maxInt;
}

// Takes the window that receives the focus. True means that the focus may go there, either because
// the value fits or because nothing is to be checked now; false means that the user was told and
// the focus was brought back.
bool CDNumericEdit::CheckRange(HWND to)
{
    if (!edit || !hasRange || !IsWindowVisible(edit) || g_checking) return true;
    // The user went to another program: the field is checked when they come
    // back and leave it, not by pulling the focus back now.
    if (!to || GetWindowThreadProcessId(to, nullptr) != GetCurrentThreadId()) return true;
    // The focus going back to this field, or to Cancel, checks nothing.
    HWND parent = GetParent(dialog);
    if (to == edit || (GetDlgCtrlID(to) == id && (GetParent(to) == dialog || GetParent(to) == parent)))
        return true;
    // The parent is searched as well, since on a property sheet the Cancel button belongs to the
    // sheet and not to the page.
    if (to == GetDlgItem(dialog, IDCANCEL) || (parent && to == GetDlgItem(parent, IDCANCEL))) return true;
    if (InRange()) return true;
    if (errorId) {
        std::string a, b;
        if (real) {
            a = FormatLocale2(minReal);
            b = FormatLocale2(maxReal);
        } else {
            a = std::to_string(minInt);
            b = std::to_string(maxInt);
        }
        char pattern[1024] = "";
        LoadStringA(instance ? instance : ResourceInstance(), errorId, pattern, sizeof pattern);
        g_checking = true;
        ShowMessage(dialog, FormatTwo(pattern, a, b).c_str(), nullptr, MB_ICONEXCLAMATION);
        g_checking = false;
    } else {
        MessageBeep(UINT(-1));
    }
    // If the focus was on its way to another numeric field, taking it back makes that field lose
    // it and run its own check; the flag stops that.
    g_checking = true;
    SetFocus(edit);
    g_checking = false;
    return false;
}

LRESULT CALLBACK CDNumericEdit::Proc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    CDNumericEdit* self = static_cast<CDNumericEdit*>(GetPropA(h, kEditProp));
    if (!self || !self->editProc) return DefWindowProcA(h, msg, w, l);
    // Kept in a local because Detach clears editProc, and the last message still has to reach the
    // original procedure.
    WNDPROC base = self->editProc;
    if (msg == WM_CHAR && w == 13) {
        // Enter runs the range check: the focus leaves and comes back.
        SetFocus(self->dialog);
        // A failed check may already have returned the focus. The character is not passed on in
        // either case.
        if (GetFocus() != h) SetFocus(h);
        return 0;
    }
    if (msg == WM_KILLFOCUS) {
        // The edit control finishes losing the focus first, because CheckRange may give it back at
        // once.
        LRESULT r = CallWindowProcA(base, h, msg, w, l);
        self->CheckRange(reinterpret_cast<HWND>(w));
        return r;
    }
    if (msg == WM_NCDESTROY) {
        // Restores the procedure and removes the property while the window still exists; a later
        // Detach then finds nothing to do.
        self->Detach();
        return CallWindowProcA(base, h, msg, w, l);
    }
    return CallWindowProcA(base, h, msg, w, l);
}
