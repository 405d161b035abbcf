// The text page of the property sheet: font, colours, alignment, shadow
// and text art of the record, with a second instance of the control that
// shows a sample text with the settings.
#include "DSheet.h"

#include <cstdlib>
#include <cstring>

namespace {

// Edits the text fields of the shared record straight from the page's controls and shows each
// change on a sample text. TextPageProc makes a TextPage for the page window; Init fills the
// controls from the record, after which Command turns notifications into writes to the record and
// returns true when it made one. That result marks the sheet as changed and sends the record's
// settings through UpdatePreview. The record must be set before WM_INITDIALOG; the TextPage with
// its preview and bitmaps lives until WM_DESTROY.
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The index of the chosen row is stored as curveLayout unchanged, so the order of these strings
// carries meaning.
const UINT kCurveStrings[3] = {8001, 8002, 8003};

struct TextPage
{
    HWND hwnd = nullptr;
    CDNestedPreview preview;
    CDColorButton textColour, backColour, shadowColour;
    // Follows the record's textBack; the button may show the face colour instead while the text is
    // transparent.
    COLORREF rememberedBack = 0;
    bool bold = false;
    bool initialising = true;   // the fields being filled send no changes
    CDNumericEdit distance;
    HBITMAP bitmaps[7] = {};   // 3 colour buttons, picture, 3 alignments

    CDAttributeRecord& R() { return *g_sheet.record; }
    void Init();
    bool Command(int id, int code);
    void UpdatePreview();
    bool ChooseColour(int which);
    LONG DistanceTyped();
    void Destroy();
};

TextPage* g_text = nullptr;

// EnumFontsA calls this for each font, and returning 1 keeps it going. Only TrueType faces are
// listed, and the exact search keeps a name from appearing twice.
int CALLBACK AddFace(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM combo)
{
    if ((type & TRUETYPE_FONTTYPE) &&
        SendMessageA(HWND(combo), CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(lf->lfFaceName)) == CB_ERR)
        SendMessageA(HWND(combo), CB_ADDSTRING, 0, LPARAM(lf->lfFaceName));
    return 1;
}

// Without an exact match the selection is cleared and the record stays as it is: a size of 13
// shows no row, yet pointSize remains 13 until a row is picked.
void SelectExact(HWND combo, const char* text)
{
    LRESULT i = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
    SendMessageA(combo, CB_SETCURSEL, i == CB_ERR ? WPARAM(-1) : WPARAM(i), 0);
}

// Help topics of the page's controls.
LPARAM HelpTopic(int id)
{
    switch (id) {
    case IDC_TP_FACE: return 106;
    case IDC_TP_SIZE: return 107;
    case IDC_TP_BOLD: return 108;
    case IDC_TP_ITALIC: return 109;
    case IDC_TP_UNDERLINE: return 110;
    case IDC_TP_STRIKEOUT: return 111;
    case IDC_TP_TEXTCOLOUR: return 112;
    case IDC_TP_BACKCOLOUR: return 113;
    case IDC_TP_TRANSPARENT: return 114;
    case IDC_TP_CURVE: return 115;
    case IDC_TP_ALIGNLEFT: return 116;
    case IDC_TP_ALIGNCENTRE: return 117;
    case IDC_TP_ALIGNRIGHT: return 118;
    case IDC_TP_SHADOW: return 119;
    case IDC_TP_SHADOWCOLOUR: return 120;
    case IDC_TP_DISTANCE: return 121;
    }
    // The eight direction buttons share one topic. 0 makes PageHelp post nothing, since this page
    // passes itemsWithout as false.
    return id >= IDC_TP_DIRECTION0 && id <= IDC_TP_DIRECTION7 ? 122 : 0;
}

void DrawCurveItem(const DRAWITEMSTRUCT* di)
{
    // An empty combo box can ask for drawing with itemID -1, which names no row.
    if (!di || di->itemID == UINT(-1)) return;
    bool selected = (di->itemState & ODS_SELECTED) != 0;
    FillRect(di->hDC, &di->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    char text[128] = "";
    // The length excludes the terminator, so 127 characters still fit; a longer text is left out
    // and its row stays blank.
    if (SendMessageA(di->hwndItem, CB_GETLBTEXTLEN, di->itemID, 0) < LRESULT(sizeof text))
        SendMessageA(di->hwndItem, CB_GETLBTEXT, di->itemID, LPARAM(text));
    SetTextColor(di->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    int mode = SetBkMode(di->hDC, TRANSPARENT);
    RECT r = di->rcItem;
    r.left += 2;
    DrawTextA(di->hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    SetBkMode(di->hDC, mode);
    if (di->itemState & ODS_FOCUS) DrawFocusRect(di->hDC, &di->rcItem);
}

// Order matters: the lists are filled before a row is selected in them, the bitmaps are loaded
// before the buttons take them, and initialising is cleared last, just before the first preview.
void TextPage::Init()
{
    HINSTANCE res = g_sheet.resources;
    CDAttributeRecord& r = R();
    // The preview: an empty area when the control cannot be made.
    if (preview.Create(GetDlgItem(hwnd, IDC_TP_PREVIEW))) {
        BSTR sample = AnsiToBstr(LoadResString(IDS_SAMPLETEXT));
        preview.image->AddText(sample, 0);
        SysFreeString(sample);
    }
    bitmaps[0] = LoadBitmapImage(res, IDB_TP_SHADOWCOLOUR);
    bitmaps[1] = LoadBitmapImage(res, IDB_TEXTCOLOUR);
    bitmaps[2] = LoadBitmapImage(res, IDB_FILLCOLOUR);
    bitmaps[3] = LoadBitmapImage(res, IDB_TP_PICTURE);
    bitmaps[4] = LoadBitmapImage(res, IDB_TP_ALIGNLEFT);
    bitmaps[5] = LoadBitmapImage(res, IDB_TP_ALIGNRIGHT);
    bitmaps[6] = LoadBitmapImage(res, IDB_TP_ALIGNCENTRE);
    SendDlgItemMessageA(hwnd, IDC_TP_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmaps[3]));
    SendDlgItemMessageA(hwnd, IDC_TP_ALIGNLEFT, BM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmaps[4]));
    SendDlgItemMessageA(hwnd, IDC_TP_ALIGNRIGHT, BM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmaps[5]));
    SendDlgItemMessageA(hwnd, IDC_TP_ALIGNCENTRE, BM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmaps[6]));
    for (CDColorButton* b : {&textColour, &backColour, &shadowColour}) b->outline = RGB(0x80, 0x80, 0x80);

    HWND curve = GetDlgItem(hwnd, IDC_TP_CURVE);
    for (UINT s : kCurveStrings) SendMessageA(curve, CB_ADDSTRING, 0, LPARAM(LoadResString(s).c_str()));
    HWND face = GetDlgItem(hwnd, IDC_TP_FACE);
    HDC dc = GetDC(face);
    EnumFontsA(dc, nullptr, &AddFace, LPARAM(face));
    ReleaseDC(face, dc);
    HWND size = GetDlgItem(hwnd, IDC_TP_SIZE);
    for (int s : kSizes) SendMessageA(size, CB_ADDSTRING, 0, LPARAM(std::to_string(s).c_str()));

    shadowColour.Attach(GetDlgItem(hwnd, IDC_TP_SHADOWCOLOUR), bitmaps[0], r.shadowColour);
    CheckDlgButton(hwnd, IDC_TP_SHADOW, r.shadowOn ? BST_CHECKED : BST_UNCHECKED);
    // The record holds 250 units for each 1 shown here: 1000 shows as 4, and a remainder is cut.
    // Setting the text can raise EN_UPDATE, which initialising keeps from being taken for typing.
    SetDlgItemInt(hwnd, IDC_TP_DISTANCE, UINT(r.shadowOffset / 250), TRUE);
    distance.instance = res;
    distance.Attach(hwnd, IDC_TP_DISTANCE);
    distance.SetIntRange(1, r.pointSize, 0);
    if (r.shadowDirection >= 0 && r.shadowDirection <= 7)
        CheckRadioButton(hwnd, IDC_TP_DIRECTION0, IDC_TP_DIRECTION7, IDC_TP_DIRECTION0 + r.shadowDirection);
    SendMessageA(curve, CB_SETCURSEL, r.curveLayout >= 0 && r.curveLayout <= 2 ? WPARAM(r.curveLayout) : WPARAM(-1), 0);
    if (r.alignment >= 0 && r.alignment <= 2)
        CheckRadioButton(hwnd, IDC_TP_ALIGNLEFT, IDC_TP_ALIGNCENTRE, IDC_TP_ALIGNLEFT + r.alignment);
    textColour.Attach(GetDlgItem(hwnd, IDC_TP_TEXTCOLOUR), bitmaps[1], r.textColour);
    rememberedBack = r.textBack;
    if (r.transparent) {
        CheckDlgButton(hwnd, IDC_TP_TRANSPARENT, BST_CHECKED);
        backColour.Attach(GetDlgItem(hwnd, IDC_TP_BACKCOLOUR), bitmaps[2], GetSysColor(COLOR_BTNFACE));
    } else {
        backColour.Attach(GetDlgItem(hwnd, IDC_TP_BACKCOLOUR), bitmaps[2], r.textBack);
    }
    // Bold means exactly 700 here: a weight of 600 shows unchecked, and the first click makes it
    // 700.
    bold = r.font.lfWeight == 700;
    CheckDlgButton(hwnd, IDC_TP_BOLD, bold ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd, IDC_TP_ITALIC, r.font.lfItalic == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd, IDC_TP_UNDERLINE, r.font.lfUnderline == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd, IDC_TP_STRIKEOUT, r.font.lfStrikeOut == 1 ? BST_CHECKED : BST_UNCHECKED);
    // lfFaceName may fill all LF_FACESIZE bytes without a terminator; the extra zero byte ends it.
    char faceName[LF_FACESIZE + 1] = "";
    std::memcpy(faceName, r.font.lfFaceName, LF_FACESIZE);
    SelectExact(face, faceName);
    SelectExact(size, std::to_string(r.pointSize).c_str());
    initialising = false;
    UpdatePreview();
}

// Reads at most 9 characters and caps the number at the font size: with 12 points, 20 gives 12.
// Text that does not start with a number gives 0, since only the upper end is limited here.
LONG TextPage::DistanceTyped()
{
    char text[10] = "";
    GetDlgItemTextA(hwnd, IDC_TP_DISTANCE, text, sizeof text);
    LONG n = std::atol(text);
    return n < R().pointSize ? n : R().pointSize;
}

// which is 0 for the text, 1 for the background, else the shadow. On Cancel nothing changes. On OK
// the button takes the colour, and for 1 rememberedBack does too; writing the record is left to
// Command.
bool TextPage::ChooseColour(int which)
{
    CDColorButton* button = which == 0 ? &textColour : which == 1 ? &backColour : &shadowColour;
    COLORREF initial = which == 0 ? R().textColour : which == 1 ? rememberedBack : R().shadowColour;
    COLORREF chosen;
    if (!ChooseColourFor(initial, chosen, g_sheet.grey)) return false;
    if (which == 1) rememberedBack = chosen;
    button->SetColour(chosen);
    return true;
}

bool TextPage::Command(int id, int code)
{
    CDAttributeRecord& r = R();
    HWND item = GetDlgItem(hwnd, id);
    switch (id) {
    case IDC_TP_FACE: {
        if (code != CBN_SELCHANGE) return false;
        LRESULT i = SendMessageA(item, CB_GETCURSEL, 0, 0);
        if (i == CB_ERR || SendMessageA(item, CB_GETLBTEXTLEN, i, 0) >= LF_FACESIZE) return false;
        char name[LF_FACESIZE] = "";
        SendMessageA(item, CB_GETLBTEXT, i, LPARAM(name));
        // The whole array is copied, so its zero tail wipes the rest of a longer old name.
        std::memcpy(r.font.lfFaceName, name, LF_FACESIZE);
        return true;
    }
    case IDC_TP_SIZE: {
        if (code != CBN_SELCHANGE) return false;
        LRESULT i = SendMessageA(item, CB_GETCURSEL, 0, 0);
        if (i == CB_ERR || SendMessageA(item, CB_GETLBTEXTLEN, i, 0) >= 16) return false;
        char text[16] = "";
        SendMessageA(item, CB_GETLBTEXT, i, LPARAM(text));
        r.pointSize = std::atol(text);
        distance.SetIntRange(1, r.pointSize, 0);
        // A smaller font pulls the shadow in: with an offset of 4000 and a new size of 10 the
        // limit is 2500, and the field becomes 10. That text change can come back as EN_UPDATE, so
        // pointSize and the range are set first.
        if (r.shadowOffset > r.pointSize * 250) {
            r.shadowOffset = r.pointSize * 250;
            SetDlgItemInt(hwnd, IDC_TP_DISTANCE, UINT(r.pointSize), TRUE);
        }
        return true;
    }
    case IDC_TP_BOLD:
        if (code != BN_CLICKED) return false;
        bold = !bold;
        r.font.lfWeight = bold ? 700 : 400;
        return true;
    case IDC_TP_ITALIC:
    case IDC_TP_UNDERLINE:
    case IDC_TP_STRIKEOUT: {
        if (code != BN_CLICKED) return false;
        BYTE& flag = id == IDC_TP_ITALIC ? r.font.lfItalic : id == IDC_TP_UNDERLINE ? r.font.lfUnderline
                                                                                    : r.font.lfStrikeOut;
        flag = flag ? 0 : 1;
        return true;
    }
    case IDC_TP_SHADOW:
        if (code != BN_CLICKED) return false;
        // The distance stays in the record while the shadow is off; switching it on reads the
        // field again.
        if (IsDlgButtonChecked(hwnd, id) == BST_CHECKED) {
            r.shadowOn = 1;
            r.shadowOffset = DistanceTyped() * 250;
        } else {
            r.shadowOn = 0;
        }
        return true;
    case IDC_TP_DISTANCE:
        if (code != EN_UPDATE) return false;
        distance.Validate();
        r.shadowOffset = DistanceTyped() * 250;
        return true;
    case IDC_TP_CURVE: {
        if (code != CBN_SELCHANGE) return false;
        LRESULT i = SendMessageA(item, CB_GETCURSEL, 0, 0);
        if (i == CB_ERR) return false;
        r.curveLayout = LONG(i);
        return true;
    }
    case IDC_TP_TEXTCOLOUR:
        if (code != BN_CLICKED || !ChooseColour(0)) return false;
        r.textColour = textColour.Colour();
        return true;
    case IDC_TP_BACKCOLOUR: {
        if (code != BN_CLICKED) return false;
        // Read before the box is cleared, because on Cancel it is the only sign that the text was
        // transparent. Clearing the box first lets the button show the real background while the
        // dialog is open.
        bool wasTransparent = IsDlgButtonChecked(hwnd, IDC_TP_TRANSPARENT) == BST_CHECKED;
        r.transparent = 0;
        CheckDlgButton(hwnd, IDC_TP_TRANSPARENT, BST_UNCHECKED);
        backColour.SetColour(rememberedBack);
        if (ChooseColour(1)) {
            r.textBack = rememberedBack;
            return true;
        }
        if (wasTransparent) {
            CheckDlgButton(hwnd, IDC_TP_TRANSPARENT, BST_CHECKED);
            r.transparent = 1;
            backColour.SetColour(GetSysColor(COLOR_BTNFACE));
        }
        return false;
    }
    case IDC_TP_TRANSPARENT:
        if (code != BN_CLICKED) return false;
        if (IsDlgButtonChecked(hwnd, id) == BST_CHECKED) {
            r.transparent = 1;
            backColour.SetColour(GetSysColor(COLOR_BTNFACE));
        } else {
            r.transparent = 0;
            // textBack needs no write here: it was left alone while the text was transparent and
            // still equals rememberedBack.
            backColour.SetColour(rememberedBack);
        }
        return true;
    case IDC_TP_SHADOWCOLOUR:
        if (code != BN_CLICKED || !ChooseColour(2)) return false;
        r.shadowColour = shadowColour.Colour();
        return true;
    }
    // The radio groups are recognised by id range, and the offset from the first id is the value:
    // IDC_TP_DIRECTION0 + 3 stores 3. Both groups therefore need consecutive ids in the order of
    // their values.
    if (code != BN_CLICKED) return false;
    if (id >= IDC_TP_DIRECTION0 && id <= IDC_TP_DIRECTION7) {
        r.shadowDirection = id - IDC_TP_DIRECTION0;
        return true;
    }
    if (id >= IDC_TP_ALIGNLEFT && id <= IDC_TP_ALIGNCENTRE) {
        r.alignment = id - IDC_TP_ALIGNLEFT;
        return true;
    }
    return false;
}

// Sends all of these settings each time, not just the changed one, so the sample needs no record
// of what changed. Without a nested control it does nothing and the page works on.
void TextPage::UpdatePreview()
{
    IDImage* p = preview.image;
    if (!p) return;
    const CDAttributeRecord& r = R();
    const LOGFONTA& f = r.font;
    char faceName[LF_FACESIZE + 1] = "";
    std::memcpy(faceName, f.lfFaceName, LF_FACESIZE);
    BSTR face = AnsiToBstr(faceName);
    p->SetTextFont(1, 0x3FFF, r.pointSize, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight,
                   f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                   f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily, face);
    SysFreeString(face);
    p->SetTextColor(1, 0x10000E, r.transparent, LONG(r.textBack), LONG(r.textColour), r.alignment);
    p->SetTextShadowArt(1, 0xFC000, r.curveLayout, r.shadowOn, r.shadowOffset, r.shadowDirection,
                        LONG(r.shadowColour), r.shadowIntensity);
    // Comes last because the font and text art set above can change the size of the text.
    p->CenterSelection(0, 1, 1, -1);
}

// Called from WM_DESTROY, while the child windows still exist. The buttons are detached before the
// bitmaps given to them are deleted.
void TextPage::Destroy()
{
    preview.Release();
    distance.Detach();
    for (CDColorButton* b : {&textColour, &backColour, &shadowColour}) b->Detach();
    FreeBitmaps(bitmaps, std::size(bitmaps));
}

}  // namespace

INT_PTR CALLBACK TextPageProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_INITDIALOG:
        // Init reads the record through R(), which does not check for null.
        if (!g_sheet.record) return TRUE;
        delete g_text;
        g_text = new TextPage;
        g_text->hwnd = h;
        g_text->Init();
        return TRUE;
    case WM_COMMAND:
        // g_text is set before Init runs, so messages raised while the fields are filled do get
        // here and are stopped by initialising.
        if (g_text && g_text->hwnd == h && !g_text->initialising && g_text->Command(LOWORD(w), HIWORD(w))) {
            PageChanged(h);
            g_text->UpdatePreview();
        }
        return TRUE;
    case WM_DRAWITEM:
        if (w == IDC_TP_CURVE) {
            DrawCurveItem(reinterpret_cast<const DRAWITEMSTRUCT*>(l));
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY:
    case WM_HELP:
        return PageHelp(msg, l, &HelpTopic, false);
    case WM_DESTROY:
        if (g_text && g_text->hwnd == h) {
            g_text->Destroy();
            delete g_text;
            g_text = nullptr;
        }
        return FALSE;
    }
    return FALSE;
}
