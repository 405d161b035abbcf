// The paint-brush page of the property sheet: the effect the brush paints,
// its strength, the brush's size and shape, with a nested control that
// shows the effect on a sample picture and the brush-shape control.
#include "DSheet.h"

#include <algorithm>

#include "QuireBrushShape.h"

namespace {

// Lets the user choose what the brush paints and how, writing straight into the sheet's shared
// record, and tries the effect on a sample in a nested control. ImagePageProc forwards scrolls and
// commands to one page object, which updates the record and the display and then reports the page
// as changed. One table of effects feeds both the list and the strength slider. The nested
// controls are released with the window; the page object lives until the next page is made or
// ReleaseImagePage is called.
struct Strength { long effect; int min, max, def, page; };
// Each row gives an effect's lowest, highest and default strength and its page step. The first row
// also serves as the fallback for an effect that is not in the table.
const Strength kEffects[] = {
    {40323, 0, 100, 0, 5},  {40335, 0, 100, 0, 5},   {40338, 0, 120, 0, 20}, {40343, 4, 64, 4, 4},
    {40341, 0, 100, 0, 5},  {40332, 0, 100, 0, 5},   {40328, 0, 200, 0, 10}, {40330, 0, 256, 0, 8},
    {40300, -100, 100, 0, 20}, {40304, -100, 100, 0, 20}, {40319, 0, 100, 0, 10},
    {40320, 0, 200, 0, 10}};

// Returns null for an effect outside the table; callers must allow for that.
const Strength* StrengthOf(long effect)
{
    for (const Strength& s : kEffects)
        if (s.effect == effect) return &s;
    return nullptr;
}

struct ImagePage
{
    HWND hwnd = nullptr;
    CDNestedPreview preview;
    IDBrushShape* shape = nullptr;
    // Owned by the page and freed only after the nested control that was given the handle has been
    // released.
    HGLOBAL sample = nullptr;
    bool showsSample = false;   // the preview holds the sample: effects have a target
    bool transformed = false;   // the preview's last step is an effect of ours

    // Changes through this reference reach the sheet's record at once. It needs a record, which is
    // why ImagePageProc makes no page object without one.
    CDAttributeRecord& R() { return *g_sheet.record; }
    void Init();
    void SetUpStrength(long effect);
    void SetBrushSize(LONG w, LONG h);
    void SetBrushShape(LONG s);
    void ApplyToPreview(int position);
    void Scroll(HWND from);
    void Command(int id, int code);
    void Release();
};

ImagePage* g_image = nullptr;

int Position(HWND h, int id) { return int(SendDlgItemMessageA(h, id, TBM_GETPOS, 0, 0)); }

// Bitmap 214 as a packed bitmap of 72 dots per inch.
HGLOBAL SamplePicture()
{
    HBITMAP b = static_cast<HBITMAP>(LoadImageA(g_sheet.resources, MAKEINTRESOURCEA(IDB_SAMPLE), IMAGE_BITMAP,
                                                0, 0, LR_CREATEDIBSECTION));
    if (!b) return nullptr;
    HDC dc = GetDC(nullptr);
    // The packed copy is independent of b, which is deleted below; the caller frees the copy.
    HGLOBAL dib = PackDIB(dc, b, 72, 72);
    ReleaseDC(nullptr, dc);
    DeleteObject(b);
    return dib;
}

// The slider starts one page step above the default, capped at the maximum: effect 40343 with
// default 4 and step 4 starts at 8. Ticks lie a tenth of the range apart, here (64 - 4) * 0.1 = 6.
void ImagePage::SetUpStrength(long effect)
{
    const Strength* s = StrengthOf(effect);
    if (!s) s = &kEffects[0];
    HWND t = GetDlgItem(hwnd, IDC_IP_STRENGTH);
    // The range is set before the position, because a trackbar forces a position into the range it
    // has at that moment.
    SendMessageA(t, TBM_SETRANGEMIN, FALSE, s->min);
    SendMessageA(t, TBM_SETRANGEMAX, TRUE, s->max);
    SendMessageA(t, TBM_SETPOS, TRUE, std::min(s->def + s->page, s->max));
    SendMessageA(t, TBM_SETTICFREQ, WPARAM((s->max - s->min) * 0.1), 0);
    SendMessageA(t, TBM_SETPAGESIZE, 0, s->page);
    // Written as signed numbers, since some ranges start at -100.
    SetDlgItemInt(hwnd, IDC_IP_MIN, UINT(s->min), TRUE);
    SetDlgItemInt(hwnd, IDC_IP_MAX, UINT(s->max), TRUE);
}

// The sliders run from 0 to 100 but a brush is at least 2 each way, so position 0 gives 2. The
// shape window takes the brush's size in pixels and so shows it at full scale.
void ImagePage::SetBrushSize(LONG w, LONG h)
{
    w = std::max(2L, std::min(100L, w));
    h = std::max(2L, std::min(100L, h));
    R().brushWidth = w;
    R().brushHeight = h;
    SetWindowPos(GetDlgItem(hwnd, IDC_IP_SHAPE), nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    char label[32];
    wsprintfA(label, "%d x %d", int(w), int(h));
    SetDlgItemTextA(hwnd, IDC_IP_SIZELABEL, label);
}

void ImagePage::SetBrushShape(LONG s)
{
    R().brushShape = s;
    // A shape the brush control refuses leaves it showing the one before.
    if (shape) shape->put_Shape(s);
}

void ImagePage::ApplyToPreview(int position)
{
    CDAttributeRecord& r = R();
    // Releases whatever the old parameter held before its type is overwritten. The new strength is
    // stored even when there is no sample to show it on.
    VariantClear(&r.effectParameter);
    r.effectParameter.vt = VT_I4;
    r.effectParameter.lVal = position;
    // Without the sample the effect would have no target and tell the user
    // so; the one step taken back is always the effect shown before.
    if (!preview.image || !showsSample) return;
    // Taking the last effect back first keeps strengths from piling up: after 20 and then 40 the
    // sample shows 40 alone. This relies on the 1 passed to Transform below, which makes it take
    // an undo step.
    if (transformed) preview.image->UndoLast();
    preview.image->Transform(r.effect, 0, position, 1);
    transformed = true;
}

void ImagePage::Init()
{
    CDAttributeRecord& r = R();
    ShowWindow(GetDlgItem(hwnd, IDC_IP_HIDDEN), SW_HIDE);
    HWND list = GetDlgItem(hwnd, IDC_IP_EFFECT);
    for (const Strength& s : kEffects) {
        std::string name;
        ExtractLine(LoadResString(UINT(s.effect)).c_str(), name, 1);
        LRESULT i = SendMessageA(list, CB_ADDSTRING, 0, LPARAM(name.c_str()));
        // The effect's number travels with the entry, so later lookups do not depend on the list's
        // order. A negative index means the name was not added.
        if (i >= 0) SendMessageA(list, CB_SETITEMDATA, i, s.effect);
    }
    // The record's effect chosen by its identifier (the list's texts are
    // the language's); an effect the list lacks becomes the first.
    SendMessageA(list, CB_SETCURSEL, 0, 0);
    LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    bool found = false;
    for (LRESULT i = 0; i < count && !found; ++i)
        if (SendMessageA(list, CB_GETITEMDATA, i, 0) == r.effect) {
            SendMessageA(list, CB_SETCURSEL, i, 0);
            found = true;
        }
    // The record is changed as well, so that it agrees with the entry shown.
    if (!found) r.effect = LONG(SendMessageA(list, CB_GETITEMDATA, 0, 0));
    SetUpStrength(r.effect);
    const Strength* s = StrengthOf(r.effect);
    // The stored strength replaces the starting position only if it is an integer within the
    // effect's range. A stored 150 is kept for effect 40328 (0 to 200), but effect 40335 (0 to
    // 100) stays at 5.
    if (s && r.effectParameter.vt == VT_I4 && r.effectParameter.lVal >= s->min && r.effectParameter.lVal <= s->max)
        SendDlgItemMessageA(hwnd, IDC_IP_STRENGTH, TBM_SETPOS, TRUE, r.effectParameter.lVal);

    HWND vert = GetDlgItem(hwnd, IDC_IP_HEIGHT), horz = GetDlgItem(hwnd, IDC_IP_WIDTH);
    SetWindowPos(vert, nullptr, 0, 0, 25, 125, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(horz, nullptr, 0, 0, 125, 25, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND t : {vert, horz}) {
        SendMessageA(t, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
        SendMessageA(t, TBM_SETPAGESIZE, 0, 10);
    }
    LONG w = std::max(2L, std::min(100L, r.brushWidth)), h = std::max(2L, std::min(100L, r.brushHeight));
    SendMessageA(vert, TBM_SETPOS, TRUE, h);
    SendMessageA(horz, TBM_SETPOS, TRUE, w);

    // The brush-shape control; its area stays empty when it cannot be made.
    IDBrushShape* made = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_DBrushShape, nullptr, CLSCTX_INPROC_SERVER, IID_IDBrushShape,
                                   reinterpret_cast<void**>(&made))) && made) {
        // On success shape keeps the reference until Release; a control that could not be attached
        // is released at once.
        if (SUCCEEDED(AtlAxAttachControl(made, GetDlgItem(hwnd, IDC_IP_SHAPE), nullptr))) shape = made;
        else made->Release();
    }
    if (shape) shape->put_Shape(r.brushShape);
    CheckRadioButton(hwnd, IDC_IP_ELLIPSE, IDC_IP_RECTANGLE, r.brushShape == 1 ? IDC_IP_RECTANGLE : IDC_IP_ELLIPSE);
    SetBrushSize(w, h);
    CheckDlgButton(hwnd, IDC_IP_SAMESIZE, w == h ? BST_CHECKED : BST_UNCHECKED);

    if (preview.Create(GetDlgItem(hwnd, IDC_IP_PREVIEW))) {
        sample = SamplePicture();
        // The sample is first shown without an effect; one is applied when the slider moves or
        // another effect is chosen.
        showsSample = sample && SUCCEEDED(preview.image->InsertImage(LONG(LONG_PTR(sample)), 0, 0));
    }
}

// A message from the window's own scroll bar has no control handle, gets id 0 and is ignored. With
// equal sides checked, moving one slider to 40 moves the other too and gives 40 x 40; otherwise
// the other side keeps its recorded size.
void ImagePage::Scroll(HWND from)
{
    int id = from ? GetDlgCtrlID(from) : 0;
    bool same = IsDlgButtonChecked(hwnd, IDC_IP_SAMESIZE) == BST_CHECKED;
    CDAttributeRecord& r = R();
    if (id == IDC_IP_STRENGTH) {
        ApplyToPreview(Position(hwnd, IDC_IP_STRENGTH));
    } else if (id == IDC_IP_HEIGHT) {
        int p = Position(hwnd, IDC_IP_HEIGHT);
        if (same) SendDlgItemMessageA(hwnd, IDC_IP_WIDTH, TBM_SETPOS, TRUE, p);
        SetBrushSize(same ? p : r.brushWidth, p);
    } else if (id == IDC_IP_WIDTH) {
        int p = Position(hwnd, IDC_IP_WIDTH);
        if (same) SendDlgItemMessageA(hwnd, IDC_IP_HEIGHT, TBM_SETPOS, TRUE, p);
        SetBrushSize(p, same ? p : r.brushHeight);
    } else {
        return;
    }
    PageChanged(hwnd);
}

void ImagePage::Command(int id, int code)
{
    CDAttributeRecord& r = R();
    if (id == IDC_IP_EFFECT && code == CBN_SELCHANGE) {
        LRESULT i = SendDlgItemMessageA(hwnd, id, CB_GETCURSEL, 0, 0);
        if (i == CB_ERR) return;
        r.effect = LONG(SendDlgItemMessageA(hwnd, id, CB_GETITEMDATA, i, 0));
        SetUpStrength(r.effect);
        ApplyToPreview(Position(hwnd, IDC_IP_STRENGTH));
    } else if (id == IDC_IP_SAMESIZE && code == BN_CLICKED) {
        // Clearing the box changes nothing. Checking it sets the height to the width, so 30 x 50
        // becomes 30 x 30.
        if (IsDlgButtonChecked(hwnd, id) != BST_CHECKED) return;
        SendDlgItemMessageA(hwnd, IDC_IP_HEIGHT, TBM_SETPOS, TRUE, r.brushWidth);
        SetBrushSize(r.brushWidth, r.brushWidth);
    } else if ((id == IDC_IP_ELLIPSE || id == IDC_IP_RECTANGLE) && code == BN_CLICKED) {
        if (IsDlgButtonChecked(hwnd, id) != BST_CHECKED) return;
        SetBrushShape(id == IDC_IP_RECTANGLE ? 1 : 2);
    } else {
        return;
    }
    PageChanged(hwnd);
}

// May run twice, at WM_DESTROY and again from ReleaseImagePage, so each pointer is cleared once
// released.
void ImagePage::Release()
{
    preview.Release();
    showsSample = transformed = false;
    if (sample) GlobalFree(sample);
    sample = nullptr;
    if (shape) shape->Release();
    shape = nullptr;
}

}  // namespace

void ReleaseImagePage()
{
    if (!g_image) return;
    g_image->Release();
    delete g_image;
    g_image = nullptr;
}

INT_PTR CALLBACK ImagePageProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_INITDIALOG:
        if (!g_sheet.record) return TRUE;
        // WM_DESTROY empties the page object but does not delete it, so one left from an earlier
        // sheet is removed here.
        ReleaseImagePage();
        g_image = new ImagePage;
        g_image->hwnd = h;
        g_image->Init();
        return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The object may belong to another window or not exist yet, hence the test of the handle.
        if (g_image && g_image->hwnd == h) g_image->Scroll(reinterpret_cast<HWND>(l));
        return TRUE;
    case WM_COMMAND:
        if (g_image && g_image->hwnd == h) g_image->Command(LOWORD(w), HIWORD(w));
        return TRUE;
    case WM_NOTIFY:
    case WM_HELP:
        return PageHelp(msg, l, nullptr, true);
    case WM_DESTROY:
        // The nested controls go with the page's windows.
        if (g_image && g_image->hwnd == h) g_image->Release();
        return FALSE;
    }
    return FALSE;
}
