// The object property sheet, its colour choosers and the nested preview.
#include "DSheet.h"

#include <cmath>

// Runs the modal sheet over one attribute record and gives its pages their shared colour choice,
// help and preview code. ShowPropertySheet collects the selection's attributes into a local
// record, publishes it through g_sheet and waits in PropertySheetA while the pages write straight
// into that record. The result is applied afterwards, so Cancel only has to drop the record. The
// pointers in g_sheet are good just for the length of that call, and a second sheet opened
// meanwhile would overwrite them.
CDSheetState g_sheet;

namespace {

COLORREF g_custom[16] = {};

int CALLBACK SheetCallback(HWND, UINT, LPARAM) { return 0; }

// 32 levels leave 31 gaps and 256 / 31 is this step, so level 31 comes out at 256 and has to be
// capped.
const double kGreyStep = 8.258064516129032;

// The grey colour dialog: 32 grey buttons; the chosen one framed in black.
struct CDColorDialog
{
    COLORREF colour = 0;
    HBITMAP bitmaps[32] = {};

    // The object passed to DialogBoxParamA is kept in DWLP_USER; self is null for messages that
    // come before WM_INITDIALOG, hence the checks below.
    static INT_PTR CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l)
    {
        CDColorDialog* self = reinterpret_cast<CDColorDialog*>(GetWindowLongPtrA(h, DWLP_USER));
        switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(h, DWLP_USER, l);
            self = reinterpret_cast<CDColorDialog*>(l);
            for (int i = 0; i < 32; ++i) {
                COLORREF g = RGB(GreyLevel(i), GreyLevel(i), GreyLevel(i));
                self->bitmaps[i] = LoadBitmapRecoloured(g_sheet.resources, IDB_GREYSWATCH, g);
                SendDlgItemMessageA(h, IDC_GC_FIRST + i, BM_SETIMAGE, IMAGE_BITMAP,
                                    reinterpret_cast<LPARAM>(self->bitmaps[i]));
            }
            CheckRadioButton(h, IDC_GC_FIRST, IDC_GC_LAST, IDC_GC_FIRST + GreyIndex(self->colour));
            return TRUE;
        case WM_COMMAND:
            if (!self) return FALSE;
            if (LOWORD(w) >= IDC_GC_FIRST && LOWORD(w) <= IDC_GC_LAST && HIWORD(w) == BN_CLICKED) {
                int g = GreyLevel(LOWORD(w) - IDC_GC_FIRST);
                self->colour = RGB(g, g, g);
                // The whole client area is erased, because the old frame lies outside its button
                // and would otherwise remain.
                InvalidateRect(h, nullptr, TRUE);
            } else if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
                EndDialog(h, LOWORD(w));
            }
            return TRUE;
        case WM_PAINT: {
            if (!self) return FALSE;
            // The colour snaps to its level; that button is framed.
            int i = GreyIndex(self->colour);
            int g = GreyLevel(i);
            // The stored colour changes here, not only on a click: opened with red 100 and
            // painted, the dialog returns 99, the level of button 12.
            self->colour = RGB(g, g, g);
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT r;
            HWND b = GetDlgItem(h, IDC_GC_FIRST + i);
            GetWindowRect(b, &r);
            MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&r), 2);
            InflateRect(&r, 2, 2);
            FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            EndPaint(h, &ps);
            return TRUE;
        }
        case WM_DESTROY:
            if (self) FreeBitmaps(self->bitmaps, std::size(self->bitmaps));
            return FALSE;
        }
        return FALSE;
    }
};

}  // namespace

int GreyLevel(int i)
{
    int g = int(i * kGreyStep + 0.5);
    return g > 255 ? 255 : g;
}

// Gives back i for each GreyLevel(i) and the nearest button for other colours. Only the red part
// counts: red 100 gives 12.1 + 0.5, cut to 12.
int GreyIndex(COLORREF colour)
{
    int i = int(GetRValue(colour) / kGreyStep + 0.5);
    return i < 0 ? 0 : i > 31 ? 31 : i;
}

bool ChooseColourFor(COLORREF initial, COLORREF& chosen, bool grey)
{
    if (grey) {
        CDColorDialog d;
        d.colour = initial;
        if (DialogBoxParamA(g_sheet.resources, MAKEINTRESOURCEA(IDD_GREYCOLOUR), GetActiveWindow(),
                            &CDColorDialog::Proc, reinterpret_cast<LPARAM>(&d)) != IDOK)
            return false;
        chosen = d.colour;
        return true;
    }
    CHOOSECOLORA cc = {};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = GetActiveWindow();
    cc.hInstance = reinterpret_cast<HWND>(g_sheet.resources);
    cc.rgbResult = initial;
    cc.lpCustColors = g_custom;
    cc.Flags = CC_RGBINIT | CC_ANYCOLOR;
    if (!ChooseColorA(&cc)) return false;
    chosen = cc.rgbResult;
    return true;
}

// Measures first, then converts into a string of exactly that length; SysAllocStringLen adds the
// terminator. Empty text gives an empty BSTR, a failed allocation null. The caller frees the
// result with SysFreeString.
BSTR AnsiToBstr(const std::string& text)
{
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0);
    BSTR b = SysAllocStringLen(nullptr, UINT(n));
    if (b && n) MultiByteToWideChar(CP_ACP, 0, text.c_str(), int(text.size()), b, n);
    return b;
}

void PostHelp(WORD sub, LPARAM topic)
{
    if (g_sheet.control && IsWindow(g_sheet.control))
        PostMessageA(g_sheet.control, WM_DIMAGE_NOTIFY, (8 << 16) | sub, topic);
}

// For WM_HELP a null l or topicOf counts as no topic. WM_NOTIFY gives FALSE whatever its code,
// which leaves the sheet's default handling in place.
INT_PTR PageHelp(UINT msg, LPARAM l, LPARAM (*topicOf)(int), bool itemsWithout)
{
    if (msg == WM_NOTIFY) {
        if (l && reinterpret_cast<const NMHDR*>(l)->code == UINT(PSN_HELP)) PostHelp(1, ID_PROPERTIES);
        return FALSE;
    }
    const HELPINFO* hi = reinterpret_cast<const HELPINFO*>(l);
    LPARAM topic = hi && topicOf ? topicOf(hi->iCtrlId) : 0;
    if (topic) PostHelp(8, topic);
    else if (itemsWithout) PostHelp(1, ID_PROPERTIES);
    return TRUE;
}

void FreeBitmaps(HBITMAP* first, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (first[i]) DeleteObject(first[i]);
        first[i] = nullptr;
    }
}

void PageChanged(HWND page)
{
    SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

// PSPCB_CREATE comes before the page's WM_INITDIALOG, which needs the record. Returning 1 lets the
// page be made; 0 would prevent it.
UINT CALLBACK PageCallback(HWND, UINT msg, PROPSHEETPAGEA* page)
{
    if (msg == PSPCB_CREATE && page) g_sheet.record = reinterpret_cast<CDAttributeRecord*>(page->lParam);
    return 1;
}

// Sizes the page at 250 units a pixel: a client area of 200 by 120 gives 50000 by 30000. The steps
// stop at the first failure, and once the object exists a failure goes through Release, which
// undoes what was done so far.
bool CDNestedPreview::Create(HWND item)
{
    Release();
    IDImage* made = nullptr;
    if (!item || FAILED(CoCreateInstance(CLSID_DImage, nullptr, 0x17, IID_IDImage,
                                         reinterpret_cast<void**>(&made))) || !made)
        return false;
    image = made;
    RECT c;
    GetClientRect(item, &c);
    if (FAILED(image->AllocatePage(&page)) || !page || FAILED(image->SetPage(page)) ||
        FAILED(image->SetPageSize(c.right * 250, c.bottom * 250)) ||
        FAILED(image->SetEditMode(1, 1, 0, 0)) || FAILED(AtlAxAttachControl(image, item, nullptr))) {
        Release();
        return false;
    }
    return true;
}

// A second call returns at once because image is cleared, so the destructor may follow an explicit
// Release.
void CDNestedPreview::Release()
{
    if (!image) return;
    // The control lets go of the page first: a page it shows stays.
    image->SetPage(0);
    if (page) image->DeletePage(page);
    page = 0;
    image->Release();
    image = nullptr;
}

void ShowPropertySheet(CDImage* control, HWND window, HINSTANCE resources, int startPage)
{
    if (!control) return;
    CDAttributeRecord record;
    CollectFromSelection(control->Page(), true, control->m_attr, record);
    // Nothing selected that has attributes: the sheet edits the defaults,
    // every field of them.
    if (!record.maskA && !record.maskB) {
        record = control->m_attr.record;
        record.maskA = AM_ALL;
        record.maskB = BM_ALL;
    }
    g_sheet.record = &record;
    g_sheet.control = window;
    g_sheet.resources = resources;
    g_sheet.grey = control->m_grayscale != 0;

    PROPSHEETPAGEA pages[3] = {};
    const UINT templates[3] = {IDD_TEXTPAGE, IDD_LINEPAGE, IDD_IMAGEPAGE};
    const DLGPROC procs[3] = {&TextPageProc, &LinePageProc, &ImagePageProc};
    UINT count = g_sheet.grey ? 2 : 3;
    for (UINT i = 0; i < count; ++i) {
        pages[i].dwSize = sizeof pages[i];
        pages[i].dwFlags = PSP_HASHELP | PSP_USECALLBACK;
        pages[i].hInstance = resources;
        pages[i].pszTemplate = MAKEINTRESOURCEA(templates[i]);
        pages[i].pfnDlgProc = procs[i];
        pages[i].lParam = reinterpret_cast<LPARAM>(&record);
        pages[i].pfnCallback = &PageCallback;
    }
    std::string caption = LoadResString(IDS_SHEETCAPTION);
    PROPSHEETHEADERA h = {};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK;
    h.hwndParent = window;
    h.hInstance = resources;
    h.pszCaption = caption.c_str();
    h.nPages = count;
    // Grey-scale mode has no page 2, so asking for it there opens page 0, as a negative number
    // does.
    h.nStartPage = startPage >= 0 && UINT(startPage) < count ? UINT(startPage) : 0;
    h.ppsp = pages;
    h.pfnCallback = &SheetCallback;
    INT_PTR result = PropertySheetA(&h);
    // A cancelled sheet gives 0 and a failed one -1; neither applies the record.
    if (result > 0) {
        // The step is taken before the objects change and dropped again when ApplyToSelection
        // returns false.
        control->PushProvisional();
        if (!ApplyToSelection(control->Page(), true, control->m_attr, record)) control->DropStep();
        // No object takes the brush's fields, so with objects selected they
        // would be lost: they always go to the defaults, which the brush
        // paints with.
        if (!g_sheet.grey) {
            CDAttributeRecord paint = record;
            paint.maskA = AM_PAINT;
            paint.maskB = 0;
            Overwrite(control->m_attr, paint);
        }
        control->RefreshImage(1);
    }
    // Reached after Cancel too. The record ends with this function, so the shared pointer is
    // cleared before Notify can run other code.
    g_sheet = CDSheetState();
    control->Notify(6, 0, 0);
    ReleaseImagePage();
}
