// The line and fill page of the property sheet: line colour and width,
// fill colour or no fill, arrow heads and their style.
#include "DSheet.h"

namespace {

// Edits the line, fill and arrow heads of the sheet's shared record. Init sets the buttons from
// the record, and each click goes through LinePageProc to Command, which writes the record and
// brings the arrow heads into line with the pen. A click that changed something is reported to the
// sheet. The page object exists from WM_INITDIALOG to WM_DESTROY and owns the bitmaps its buttons
// show.
struct Picture { int id; UINT bitmap; };
const Picture kPictures[] = {
    {252, 208}, {253, 209}, {254, 210}, {255, 211}, {256, 212}, {259, 215}, {260, 216},
    {263, 217}, {264, 218}, {261, 223}, {262, 224}, {265, 221}};
// Pen widths of 1, 2, 4, 8 and 16 points at 250 units a point, in the order of the width buttons,
// because Command uses the button's offset as the index.
const LONG kWidths[] = {250, 500, 1000, 2000, 4000};

struct LinePage
{
    HWND hwnd = nullptr;
    CDColorButton line, fill;
    // Keeps the fill colour while no fill is chosen, so that switching the fill on again brings it
    // back.
    COLORREF rememberedFill = 0;
    HBITMAP bitmaps[14] = {};   // line and fill colour, then the pictures

    CDAttributeRecord& R() { return *g_sheet.record; }
    void Init();
    bool Command(int id);
    void Destroy();
};

LinePage* g_line = nullptr;

LPARAM HelpTopic(int id)
{
    if (id == IDC_LP_NOFILL) return 102;
    if (id == IDC_LP_LINECOLOUR) return 100;
    if (id == IDC_LP_FILLCOLOUR) return 101;
    if (id >= IDC_LP_WIDTH1 && id <= IDC_LP_NOLINE) return 103;
    if (id == IDC_LP_NOHEADS || id == IDC_LP_STARTHEAD || id == IDC_LP_ENDHEAD || id == IDC_LP_BOTHHEADS)
        return 104;
    if (id == IDC_LP_STYLEOPEN || id == IDC_LP_STYLETRIANGLE || id == IDC_LP_STYLEDART) return 105;
    return 0;
}

// Picks a button for widths that have none of their own, after dividing down to whole points: 750
// units are 3 points and select 254, the button for 4 points. A width of -1 means no line.
int WidthButtonFor(LONG penWidth)
{
    if (penWidth == -1) return IDC_LP_NOLINE;
    LONG points = penWidth / 250;
    if (points < 2) return 252;
    if (points < 3) return 253;
    if (points < 7) return 254;
    if (points < 12) return 255;
    return 256;
}

// A length of 0 means no head and stays 0; any positive length is replaced. A pen of 1000 gives
// heads 4000 long and 3000 wide, while thin pens and no line (-1) count as 250 and give 1000 by
// 750.
void ResizeHeads(CDAttributeRecord& r)
{
    LONG basis = r.penWidth > 250 ? r.penWidth : 250;
    for (CDArrowHead* h : {&r.startHead, &r.endHead})
        if (h->length > 0) {
            h->length = 4 * basis;
            h->width = 3 * basis;
        }
}

void LinePage::Init()
{
    HINSTANCE res = g_sheet.resources;
    CDAttributeRecord& r = R();
    HBITMAP& lineBitmap = bitmaps[0];
    HBITMAP& fillBitmap = bitmaps[1];
    lineBitmap = LoadBitmapImage(res, IDB_LINECOLOUR);
    fillBitmap = LoadBitmapImage(res, IDB_FILLCOLOUR);
    line.Attach(GetDlgItem(hwnd, IDC_LP_LINECOLOUR), lineBitmap, r.lineColour);
    rememberedFill = r.fillColour;
    if (r.filled) {
        fill.Attach(GetDlgItem(hwnd, IDC_LP_FILLCOLOUR), fillBitmap, r.fillColour);
    } else {
        fill.Attach(GetDlgItem(hwnd, IDC_LP_FILLCOLOUR), fillBitmap, GetSysColor(COLOR_3DFACE));
        CheckDlgButton(hwnd, IDC_LP_NOFILL, BST_CHECKED);
    }
    // The twelve pictures fill bitmaps[2] to bitmaps[13], the rest of the array, so another
    // picture needs a larger array and a larger limit here.
    for (size_t i = 0; i < 12; ++i) {
        HBITMAP& b = bitmaps[2 + i];
        b = LoadBitmapRecoloured(res, kPictures[i].bitmap, GetSysColor(COLOR_3DFACE));
        SendDlgItemMessageA(hwnd, kPictures[i].id, BM_SETIMAGE, IMAGE_BITMAP, LPARAM(b));
    }
    CheckRadioButton(hwnd, IDC_LP_WIDTH1, IDC_LP_NOLINE, WidthButtonFor(r.penWidth));
    bool start = r.startHead.length != 0, end = r.endHead.length != 0;
    int heads = start && end ? IDC_LP_BOTHHEADS : start ? IDC_LP_STARTHEAD : end ? IDC_LP_ENDHEAD : IDC_LP_NOHEADS;
    for (int id : {IDC_LP_NOHEADS, IDC_LP_STARTHEAD, IDC_LP_ENDHEAD, IDC_LP_BOTHHEADS})
        CheckDlgButton(hwnd, id, id == heads ? BST_CHECKED : BST_UNCHECKED);
    // The style is read from the start head alone, as Command gives both heads the same one. A
    // value other than 1, 2 or 4 leaves all three buttons unchecked.
    int style = r.startHead.style == 1 ? IDC_LP_STYLEOPEN : r.startHead.style == 2 ? IDC_LP_STYLETRIANGLE
              : r.startHead.style == 4 ? IDC_LP_STYLEDART : 0;
    for (int id : {IDC_LP_STYLEOPEN, IDC_LP_STYLETRIANGLE, IDC_LP_STYLEDART})
        CheckDlgButton(hwnd, id, id == style ? BST_CHECKED : BST_UNCHECKED);
}

bool LinePage::Command(int id)
{
    CDAttributeRecord& r = R();
    COLORREF chosen;
    switch (id) {
    case IDC_LP_NOFILL:
        if (IsDlgButtonChecked(hwnd, id) == BST_CHECKED) {
            r.filled = 0;
            fill.SetColour(GetSysColor(COLOR_3DFACE));
        } else {
            r.filled = 1;
            fill.SetColour(rememberedFill);
        }
        break;
    case IDC_LP_LINECOLOUR:
        // Cancelling returns false, so the page is not reported as changed.
        if (!ChooseColourFor(r.lineColour, chosen, g_sheet.grey)) return false;
        r.lineColour = chosen;
        line.SetColour(chosen);
        break;
    case IDC_LP_FILLCOLOUR: {
        bool noFill = IsDlgButtonChecked(hwnd, IDC_LP_NOFILL) == BST_CHECKED;
        // The fill is switched on before the colour dialog opens, so the buttons already show it.
        // The earlier state is kept in noFill for a cancelled dialog.
        CheckDlgButton(hwnd, IDC_LP_NOFILL, BST_UNCHECKED);
        r.filled = 1;
        fill.SetColour(rememberedFill);
        if (ChooseColourFor(rememberedFill, chosen, g_sheet.grey)) {
            r.fillColour = rememberedFill = chosen;
            fill.SetColour(chosen);
        } else if (noFill) {
            // Back to no fill, the button showing it too.
            CheckDlgButton(hwnd, IDC_LP_NOFILL, BST_CHECKED);
            r.filled = 0;
            fill.SetColour(GetSysColor(COLOR_3DFACE));
        }
        break;
    }
    case IDC_LP_NOLINE:
        r.penWidth = -1;
        break;
    case IDC_LP_NOHEADS:
        r.startHead.length = r.endHead.length = 0;
        break;
    case IDC_LP_STARTHEAD:
        // The 1 only marks the head as present; ResizeHeads below turns it into the real length
        // and width.
        r.startHead.length = 1;
        r.endHead.length = 0;
        break;
    case IDC_LP_ENDHEAD:
        r.startHead.length = 0;
        r.endHead.length = 1;
        break;
    case IDC_LP_BOTHHEADS:
        r.startHead.length = r.endHead.length = 1;
        break;
    case IDC_LP_STYLEOPEN:
    case IDC_LP_STYLETRIANGLE:
    case IDC_LP_STYLEDART:
        r.startHead.style = r.endHead.style = id == IDC_LP_STYLEOPEN ? 1 : id == IDC_LP_STYLETRIANGLE ? 2 : 4;
        break;
    default:
        // The width buttons are handled as a range, and this check also keeps the index within
        // kWidths.
        if (id < IDC_LP_WIDTH1 || id > IDC_LP_WIDTH16) return false;
        r.penWidth = kWidths[id - IDC_LP_WIDTH1];
    }
    // Runs after each accepted command, because a new pen width and a newly chosen head both
    // change the sizes.
    ResizeHeads(r);
    return true;
}

void LinePage::Destroy()
{
    // The buttons let go of their bitmaps before these are freed.
    line.Detach();
    fill.Detach();
    FreeBitmaps(bitmaps, std::size(bitmaps));
}

}  // namespace

INT_PTR CALLBACK LinePageProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_INITDIALOG:
        if (!g_sheet.record) return TRUE;
        delete g_line;
        g_line = new LinePage;
        g_line->hwnd = h;
        g_line->Init();
        return TRUE;
    case WM_COMMAND:
        // Only clicks count, and only once the page object belongs to this window.
        if (g_line && g_line->hwnd == h && HIWORD(w) == BN_CLICKED && g_line->Command(LOWORD(w)))
            PageChanged(h);
        return TRUE;
    case WM_NOTIFY:
    case WM_HELP:
        return PageHelp(msg, l, &HelpTopic, true);
    case WM_DESTROY:
        if (g_line && g_line->hwnd == h) {
            g_line->Destroy();
            delete g_line;
            g_line = nullptr;
        }
        return FALSE;
    }
    return FALSE;
}
