/*
 * Runs the modal dialog that picks a new page size and applies the result to a page. curW and
 * curH, in inches, hold the chosen size: input in inches, centimetres, pixels or percent is
 * converted into them, and WriteFields then shows them in the other fields. Percentages refer to
 * the opening size in openW and openH. While keep is set, the ratio fixed at construction ties the
 * two sides together and narrows their ranges. A caller constructs the object, calls Run, and
 * calls ApplyResize if Run gives IDOK.
 */
#include "DResizeDialog.h"
#include "DDialogIds.h"
#include "DLanguage.h"
#include "DObject.h"

#include <algorithm>
#include <commctrl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int kPercents[] = {10, 25, 50, 75, 100, 125, 150, 200, 300, 500, 1000};
const UINT kNotify = 2929;
const LPARAM kCommand = 40271;
const int kSizeFields[] = {IDC_RS_PIXELSW, IDC_RS_PIXELSH, IDC_RS_INCHESW, IDC_RS_INCHESH,
                           IDC_RS_CMW, IDC_RS_CMH};

int Round(double v) { return int(v + 0.5); }

// A quotient whose divisor is zero (a page or resolution of nothing) is 0.
double Div(double a, double b) { return b != 0 ? a / b : 0; }

}  // namespace

CDResizeDialog::CDResizeDialog(LONG pageWidth, LONG pageHeight, LONG xdpi, LONG ydpi)
{
    curW = openW = double(pageWidth) / kUnitsPerInch;
    curH = openH = double(pageHeight) / kUnitsPerInch;
    // A page without width or height keeps proportions 1:1, so that no
    // limit becomes infinite.
    aspect = (openW > 0 && openH > 0) ? openW / openH : 1;
    xres = openXres = xdpi > 0 ? xdpi : 72;
    yres = openYres = ydpi > 0 ? ydpi : 72;
    maxW = maxH = 110;
    ComputeAspectLimits();
}

// The minima, maxima and aspect must be set before this runs, and a change to any of them needs
// another call, because SpinRanges reads L1 to L4 as they stand.
void CDResizeDialog::ComputeAspectLimits()
{
    double a = aspect;
    if (a <= 1) {
        L1 = a * minH;
        L2 = minH;
        L3 = maxW;
        L4 = maxW / a;
    } else {
        L1 = minW;
        L2 = a * minW;
        L3 = maxH / a;
        L4 = maxH;
    }
}

// With proportions kept, one side can reach its limit before the other, so one bound of each side
// is derived from the other side. With aspect 0.5 and both maxima 110, a width over 55 would need
// a height over 110, so the width stops at 55. With aspect 2 it is the height that stops at 55.
CDResizeDialog::Ranges CDResizeDialog::EditRanges() const
{
    Ranges r = {minW, maxW, minH, maxH};
    if (keep) {
        if (aspect <= 1) {
            r.maxW = maxH * aspect;
            r.minH = minW / aspect;
        } else {
            r.maxH = maxW / aspect;
            r.minW = minH * aspect;
        }
    }
    return r;
}

CDResizeDialog::Spin CDResizeDialog::SpinRanges() const
{
    Spin s;
    if (!keep) {
        // A small minimum on a large page can round to 0 %, a position OnSpin ignores, so the
        // range starts at 1 or more.
        s.lowerW = std::max(1, Round(Div(minW, openW) * 100));
        s.upperW = Round(Div(maxW, openW) * 100);
        s.lowerH = std::max(1, Round(Div(minH, openH) * 100));
        s.upperH = Round(Div(maxH, openH) * 100);
        return s;
    }
    double lo = std::max(L1, L2), hi = std::min(L3, L4);
    int lw = std::max(1, Round(Div(lo, openW) * 100)), uw = Round(Div(hi, openW) * 100);
    int lh = std::max(1, Round(Div(lo, openH) * 100)), uh = Round(Div(hi, openH) * 100);
    // One percentage drives both sides here, so both spins get the overlap of the two ranges. For
    // a page of 5 x 10 inches with maxima of 110, hi is 110: 2200 % of the width but 1100 % of the
    // height, so both stop at 1100.
    s.lowerW = s.lowerH = std::max(lw, lh);
    s.upperW = s.upperH = std::min(uw, uh);
    return s;
}

int CDResizeDialog::PercentW() const { return Round(Div(curW, openW) * 100); }
int CDResizeDialog::PercentH() const { return Round(Div(curH, openH) * 100); }

RECT CDResizeDialog::NewRect() const
{
    // Rounded: the inches went through a division, and 50 % of a page must
    // give its half, not one unit less.
    return RECT{0, 0, LONG(curW * kUnitsPerInch + 0.5), LONG(curH * kUnitsPerInch + 0.5)};
}

INT_PTR CDResizeDialog::Run(HWND owner, HWND ctl, HINSTANCE res)
{
    control = ctl;
    resources = res ? res : ResourceInstance();
    for (CDNumericEdit* e : {&inchesW, &inchesH, &cmW, &cmH, &pixelsW, &pixelsH})
        e->instance = resources;
    INT_PTR r = DialogBoxParamA(resources, MAKEINTRESOURCEA(IDD_RESIZE), owner, &Proc,
                                reinterpret_cast<LPARAM>(this));
    hwnd = nullptr;
    // A dialog that could not be created also ends up here with a result other than IDOK, and so
    // counts as cancelled.
    return r == IDOK ? IDOK : IDCANCEL;
}

CDNumericEdit* CDResizeDialog::EditOf(int id)
{
    switch (id) {
    case IDC_RS_INCHESW: return &inchesW;
    case IDC_RS_INCHESH: return &inchesH;
    case IDC_RS_CMW: return &cmW;
    case IDC_RS_CMH: return &cmH;
    case IDC_RS_PIXELSW: return &pixelsW;
    case IDC_RS_PIXELSH: return &pixelsH;
    }
    return nullptr;
}

void CDResizeDialog::WritePercent(int id, int value)
{
    char text[32];
    wsprintfA(text, "%d%%", value);
    HWND combo = GetDlgItem(hwnd, id);
    LRESULT i = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text));
    if (i != CB_ERR) {
        SendMessageA(combo, CB_SETCURSEL, i, 0);
    } else {
        // A value outside the list, such as 33%, is shown as plain text. Clearing the selection
        // also empties the edit part, so the text has to be set afterwards.
        SendMessageA(combo, CB_SETCURSEL, WPARAM(-1), 0);
        SetWindowTextA(combo, text);
    }
    // Keeps the spin at the value shown, so that the next arrow click steps on from there.
    SendDlgItemMessageA(hwnd, id == IDC_RS_PERCENTW ? IDC_RS_SPINW : IDC_RS_SPINH, UDM_SETPOS32, 0,
                        value);
}

// except is the field being typed in: rewriting it would reformat a half-typed number and move the
// caret. Callers pass 0 to rewrite all fields.
void CDResizeDialog::WriteFields(int except)
{
    auto put = [&](int id, const std::string& text) {
        if (id == except) return;
        SetDlgItemTextA(hwnd, id, text.c_str());
        // A field written here holds a valid value: its range check reads it.
        if (CDNumericEdit* e = EditOf(id)) {
            std::strncpy(e->lastValid, text.c_str(), sizeof e->lastValid - 1);
            e->lastValid[sizeof e->lastValid - 1] = 0;
        }
    };
    put(IDC_RS_INCHESW, FormatLocale2(curW));
    put(IDC_RS_INCHESH, FormatLocale2(curH));
    put(IDC_RS_CMW, FormatLocale2(curW * 2.54));
    put(IDC_RS_CMH, FormatLocale2(curH * 2.54));
    put(IDC_RS_PIXELSW, std::to_string(int(xres * curW)));
    put(IDC_RS_PIXELSH, std::to_string(int(yres * curH)));
    if (except != IDC_RS_PERCENTW) WritePercent(IDC_RS_PERCENTW, PercentW());
    if (except != IDC_RS_PERCENTH) WritePercent(IDC_RS_PERCENTH, PercentH());
}

void CDResizeDialog::SetRanges()
{
    Ranges r = EditRanges();
    inchesW.SetRealRange(r.minW, r.maxW, IDS_RANGE_REAL);
    inchesH.SetRealRange(r.minH, r.maxH, IDS_RANGE_REAL);
    cmW.SetRealRange(r.minW * 2.54, r.maxW * 2.54, IDS_RANGE_REAL);
    cmH.SetRealRange(r.minH * 2.54, r.maxH * 2.54, IDS_RANGE_REAL);
    pixelsW.SetIntRange(long(r.minW * xres + 0.5), long(r.maxW * xres + 0.5), IDS_RANGE_INT);
    pixelsH.SetIntRange(long(r.minH * yres + 0.5), long(r.maxH * yres + 0.5), IDS_RANGE_INT);
    // The 32-bit range message: the 16-bit one holds the maximum in its low
    // word and cannot hold the percents of a small page.
    Spin s = SpinRanges();
    SendDlgItemMessageA(hwnd, IDC_RS_SPINW, UDM_SETRANGE32, s.lowerW, s.upperW);
    SendDlgItemMessageA(hwnd, IDC_RS_SPINH, UDM_SETRANGE32, s.lowerH, s.upperH);
    // An up-down limits a position to the range in force, so the positions are set again once the
    // new ranges are in place.
    SendDlgItemMessageA(hwnd, IDC_RS_SPINW, UDM_SETPOS32, 0, PercentW());
    SendDlgItemMessageA(hwnd, IDC_RS_SPINH, UDM_SETPOS32, 0, PercentH());
}

void CDResizeDialog::EnableSizeFields(bool sizes)
{
    for (int id : kSizeFields) EnableWindow(GetDlgItem(hwnd, id), sizes);
    for (int id : {IDC_RS_PERCENTW, IDC_RS_PERCENTH, IDC_RS_SPINW, IDC_RS_SPINH})
        EnableWindow(GetDlgItem(hwnd, id), !sizes);
    EnableWindow(GetDlgItem(hwnd, IDC_RS_RESX), FALSE);
    EnableWindow(GetDlgItem(hwnd, IDC_RS_RESY), FALSE);
}

BOOL CDResizeDialog::OnInit()
{
    SetDlgItemInt(hwnd, IDC_RS_RESX, UINT(xres), FALSE);
    SetDlgItemInt(hwnd, IDC_RS_RESY, UINT(yres), FALSE);
    for (int id : {IDC_RS_PERCENTW, IDC_RS_PERCENTH}) {
        for (int p : kPercents) {
            char text[16];
            wsprintfA(text, "%d%%", p);
            SendDlgItemMessageA(hwnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
    }
    // The fields are attached before WriteFields fills them and before SetRanges gives them their
    // limits.
    for (int id : kSizeFields) EditOf(id)->Attach(hwnd, id);
    WriteFields(0);
    EnableSizeFields(false);
    CheckRadioButton(hwnd, IDC_RS_BYSIZE, IDC_RS_BYPERCENT, IDC_RS_BYPERCENT);
    CheckDlgButton(hwnd, IDC_RS_KEEP, BST_CHECKED);
    CheckDlgButton(hwnd, IDC_RS_SCALE, BST_CHECKED);
    keep = true;
    SetRanges();
    SetFocus(GetDlgItem(hwnd, IDC_RS_PERCENTW));
    // FALSE tells the dialog manager that the focus has been set already; TRUE would move it to
    // the default control.
    return FALSE;
}

void CDResizeDialog::OnEditUpdate(int id)
{
    HWND field = GetDlgItem(hwnd, id);
    // WriteFields changes the text of the other fields, which raises EN_UPDATE for each of them.
    // Only the field with the focus is being typed in; without this test those updates would feed
    // rounded values back into curW and curH.
    if (GetFocus() != field) return;
    CDNumericEdit* e = EditOf(id);
    // Validate may put the last valid text back, so the number is read after it.
    e->Validate();
    bool width = id == IDC_RS_INCHESW || id == IDC_RS_CMW || id == IDC_RS_PIXELSW;
    double v = GetDlgItemDouble(hwnd, id);
    if (id == IDC_RS_CMW || id == IDC_RS_CMH) v /= 2.54;
    if (id == IDC_RS_PIXELSW || id == IDC_RS_PIXELSH) {
        LONG res = LONG(GetDlgItemInt(hwnd, width ? IDC_RS_RESX : IDC_RS_RESY, nullptr, FALSE));
        // Without a resolution, pixels cannot be turned into inches; the size stays as it was and
        // the division by zero is avoided.
        if (res <= 0) return;
        (width ? xres : yres) = res;
        v /= res;
    }
    if (width) {
        curW = v;
        // aspect is width over height: 600 pixels at 300 dpi are 2 inches, and with aspect 0.5 the
        // height becomes 2 / 0.5 = 4 inches.
        if (keep) curH = curW / aspect;
        lastEdited = 1;
    } else {
        curH = v;
        if (keep) curW = curH * aspect;
        lastEdited = 2;
    }
    WriteFields(id);
}

void CDResizeDialog::OnPercent(int id, bool fromList)
{
    HWND combo = GetDlgItem(hwnd, id);
    char text[64] = "";
    if (fromList) {
        LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        // CB_GETLBTEXT takes no buffer size, so the length is checked first; an entry of up to 63
        // characters fits with its terminating null. The list entry is read because the edit part
        // still holds the old text when the selection changes.
        if (i == CB_ERR || SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) >= LRESULT(sizeof text)) return;
        SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    } else {
        GetWindowTextA(combo, text, sizeof text);
    }
    size_t n = std::strlen(text);
    if (n && text[n - 1] == '%') text[n - 1] = 0;
    double v = atof(text);
    // An empty or unreadable entry gives 0 and leaves the size alone, so the field can be cleared
    // while typing.
    if (std::fabs(v) < 1e-5) return;
    bool width = id == IDC_RS_PERCENTW;
    // The percentage applies to the opening size, so entries do not build on each other: 50 and
    // then 200 on a page 8 inches wide give 4 and then 16 inches, not 8.
    if (width || keep) curW = v * 0.01 * openW;
    if (!width || keep) curH = v * 0.01 * openH;
    lastEdited = width ? 1 : 2;
    WriteFields(id);
}

void CDResizeDialog::OnSpin(int id)
{
    // The up-down has no buddy whose number it could read: its own position.
    LRESULT pos = SendDlgItemMessageA(hwnd, id, UDM_GETPOS32, 0, 0);
    if (pos <= 0) return;
    bool width = id == IDC_RS_SPINW;
    if (width || keep) curW = pos * 0.01 * openW;
    if (!width || keep) curH = pos * 0.01 * openH;
    lastEdited = width ? 1 : 2;
    WriteFields(0);
}

bool CDResizeDialog::AcceptSizes()
{
    // Percent fields have no range of their own: a size they made beyond
    // the limits is refused here, as a typed one is at its field.
    Ranges r = EditRanges();
    // Sizes that went through a division or a percentage can miss a limit by the last binary
    // digits; the tolerance accepts them.
    const double eps = 1e-9;
    bool wOk = curW >= r.minW - eps && curW <= r.maxW + eps;
    bool hOk = curH >= r.minH - eps && curH <= r.maxH + eps;
    if (wOk && hOk) return true;
    char pattern[1024] = "";
    LoadStringA(resources, IDS_RANGE_REAL, pattern, sizeof pattern);
    // One message names one side: the height if only the height is out of range, otherwise the
    // width.
    std::string text = wOk ? FormatTwo(pattern, FormatLocale2(r.minH), FormatLocale2(r.maxH))
                           : FormatTwo(pattern, FormatLocale2(r.minW), FormatLocale2(r.maxW));
    ShowMessage(hwnd, text.c_str(), nullptr, MB_ICONEXCLAMATION);
    return false;
}

void CDResizeDialog::OnCommand(int id, int code)
{
    switch (id) {
    case IDC_RS_INCHESW: case IDC_RS_INCHESH: case IDC_RS_CMW: case IDC_RS_CMH:
    case IDC_RS_PIXELSW: case IDC_RS_PIXELSH:
        if (code == EN_UPDATE) OnEditUpdate(id);
        break;
    case IDC_RS_PERCENTW: case IDC_RS_PERCENTH:
        if (code == CBN_SELCHANGE) OnPercent(id, true);
        else if (code == CBN_EDITCHANGE) OnPercent(id, false);
        break;
    case IDC_RS_BYSIZE:
    case IDC_RS_BYPERCENT:
        if (code == BN_CLICKED) EnableSizeFields(id == IDC_RS_BYSIZE);
        break;
    case IDC_RS_KEEP:
        if (code == BN_CLICKED) {
            keep = IsDlgButtonChecked(hwnd, IDC_RS_KEEP) == BST_CHECKED;
            // Free editing may have left the sides in another ratio than aspect, so turning
            // proportions on returns to the opening size and resolution. Turning them off keeps
            // the current size and only changes the ranges.
            if (keep) {
                curW = openW;
                curH = openH;
                xres = openXres;
                yres = openYres;
                SetDlgItemInt(hwnd, IDC_RS_RESX, UINT(xres), FALSE);
                SetDlgItemInt(hwnd, IDC_RS_RESY, UINT(yres), FALSE);
                WriteFields(0);
            }
            SetRanges();
        }
        break;
    case IDOK:
        // A refused size leaves the dialog open with its fields unchanged.
        if (!AcceptSizes()) break;
        scaleObjects = IsDlgButtonChecked(hwnd, IDC_RS_SCALE) == BST_CHECKED;
        End(IDOK);
        break;
    case IDCANCEL:
        End(IDCANCEL);
        break;
    case IDC_RS_HELP:
        if (IsWindow(control)) PostMessageA(control, kNotify, (8 << 16) | 1, kCommand);
        break;
    }
}

void CDResizeDialog::End(INT_PTR result)
{
    // The focus leaving a field as the dialog closes checks nothing.
    for (int id : kSizeFields) EditOf(id)->Detach();
    EndDialog(hwnd, result);
}

INT_PTR CALLBACK CDResizeDialog::Proc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    CDResizeDialog* self = reinterpret_cast<CDResizeDialog*>(GetWindowLongPtrA(h, DWLP_USER));
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CDResizeDialog*>(l);
        SetWindowLongPtrA(h, DWLP_USER, l);
        self->hwnd = h;
        return self->OnInit();
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG has stored the object, and get the
    // default handling.
    if (!self) return FALSE;
    switch (msg) {
    case WM_COMMAND:
        self->OnCommand(LOWORD(w), HIWORD(w));
        return TRUE;
    case WM_VSCROLL: {
        HWND from = reinterpret_cast<HWND>(l);
        int id = from ? GetDlgCtrlID(from) : 0;
        // An up-down reports a new position as SB_THUMBPOSITION and the release of the button as
        // SB_ENDSCROLL; only the first changes the size.
        if ((id == IDC_RS_SPINW || id == IDC_RS_SPINH) && LOWORD(w) == SB_THUMBPOSITION)
            self->OnSpin(id);
        return TRUE;
    }
    case WM_HELP: {
        const HELPINFO* hi = reinterpret_cast<const HELPINFO*>(l);
        if (hi && IsWindow(self->control))
            PostMessageA(self->control, kNotify, (8 << 16) | (hi->iCtrlId & 0xFFFF), kCommand);
        return TRUE;
    }
    case WM_DESTROY:
        // Covers a window destroyed without End. On the usual path End has already detached the
        // fields, so Detach has to accept a second call.
        for (int id : kSizeFields) self->EditOf(id)->Detach();
        return FALSE;
    }
    return FALSE;
}

void ApplyResize(CDPageObject* page, const CDResizeDialog& d)
{
    if (!page) return;
    RECT r = d.NewRect();
    if (d.scaleObjects) {
        // The old size is read before bounds is overwritten, since the factors need both: a page
        // going from 8 to 4 inches wide scales by 0.5. An old side of zero gives factor 1 instead
        // of a division by zero.
        double oldW = RectWidth(page->bounds), oldH = RectHeight(page->bounds);
        page->bounds = r;
        // ScaleSelection works on the selection, so all objects are selected for it; whatever was
        // selected before is not restored.
        page->SelectAll();
        page->ScaleSelection(oldW > 0 ? RectWidth(r) / oldW : 1, oldH > 0 ? RectHeight(r) / oldH : 1,
                             7, true);
        page->DeselectAll();
    } else {
        // Cut to the new size; a larger size extends the page, its objects
        // staying where they are.
        page->CropTo(r);
        page->bounds = r;
        // The page owns its reference mark; the pointer is cleared with the deletion so that
        // nothing reaches the freed object through it.
        delete page->referenceMark;
        page->referenceMark = nullptr;
    }
}
