// The preview component: the dialog that shows an effect on the bitmap it
// is handed and asks for the effect's parameter.  The effects are the image
// library's own, so what the user sees is what the library then applies.
#include <atlbase.h>

// Runs a modal dialog over a bitmap and hands back the effect parameter chosen there, as a COM
// object in a DLL. Show unpacks the image into a Session on its own stack; the dialog procedure
// keeps its address, the sliders write its value, and Refresh applies the effect to a fresh copy
// that FitBitmap scales for the second frame. Calls leave lines in one process-wide log, which two
// exported functions copy out and clear. DllMain must initialise _Module before anything loads a
// resource or asks for a class object, and the module is declared ahead of atlcom.h because that
// header refers to it.
CComModule _Module;

#include <atlcom.h>
#include <commctrl.h>

#include "QuirePreview.h"
#include "ImageLib.h"
#include "effects.h"
#include "resource.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The record of calls

SRWLOCK g_logLock = SRWLOCK_INIT;
// One line for each recorded call, ended by '\n'. It grows until PreviewClearLog empties it, and
// g_logLock guards each access.
std::string g_log;

void Record(const std::string& line)
{
    // Both appends sit under one exclusive lock, so a line and its terminator stay together when
    // several threads record.
    AcquireSRWLockExclusive(&g_logLock);
    g_log += line;
    g_log += '\n';
    ReleaseSRWLockExclusive(&g_logLock);
}

std::string Narrow(BSTR s)
{
    // By COM convention a null BSTR is an empty string, so null is tested before the first
    // character is read.
    if (s == NULL || *s == 0)
        return std::string();
    // A length of -1 converts up to and including the terminating null, so the count is one more
    // than the text needs; text after an embedded null is dropped.
    int n = WideCharToMultiByte(CP_ACP, 0, s, -1, NULL, 0, NULL, NULL);
    std::string out(n > 0 ? (size_t)n : 1, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, s, -1, &out[0], n, NULL, NULL);
    // Cuts off the converted terminator. Without this an empty result would have size 1 and Show's
    // empty() test would miss it.
    out.resize(strlen(out.c_str()));
    return out;
}

std::string LoadText(UINT id)
{
    char buf[256];
    // Text beyond 255 characters is cut to fit the buffer, and an identifier without a string
    // gives an empty result.
    int n = LoadStringA(_Module.GetResourceInstance(), id, buf, sizeof(buf));
    return std::string(buf, n > 0 ? (size_t)n : 0);
}

// ---------------------------------------------------------------------------
// Effects and their parameters

struct Range { long minimum, maximum, start; };

// The start is where the slider stands when the dialog opens, and so the value that OK returns if
// nothing is moved.
Range RangeOf(long effect)
{
    switch (effect) {
    case ILE_BRIGHTNESS: case ILE_CONTRAST: return {-100, 100, 0};
    case ILE_SHARPEN: return {0, 200, 0};
    case ILE_SATURATION: return {0, 200, 100};
    case ILE_POSTERIZE: return {2, 256, 256};
    case 40338: return {0, 120, 0};
    case ILE_MOSAIC: return {4, 64, 4};
    default: return {0, 100, 0};
    }
}

// Effects whose parameter is a colour, one slider a channel.
bool IsColourEffect(long effect)
{
    // InitDialog and TakeSliders both branch on this, so they must agree: an effect named here
    // gets three sliders from 0 to 255 and a packed colour as its value, and RangeOf is not asked
    // about it.
    return effect == ILE_COLOR || effect == ILE_PAINT;
}

// What the dialog works on.
struct Session
{
    long effect;
    long kind;
    long scale;
    std::string caption;
    // Only reported, in the dialog's note when above 1 and in the log; the picture is not resized
    // by it.
    Picture before;
    bool applies;            // the library kind can apply the effect
    // For a colour effect this is a COLORREF with red in the lowest byte, otherwise the plain
    // slider position.
    long value;              // the parameter now chosen
    SIZE box;                // pixels of each image's frame
    HBITMAP shown[2];        // the bitmaps the two statics show (ours)
};

// The picture drawn to fit the frame, as a bitmap for a static control.
HBITMAP FitBitmap(const Picture& p, SIZE box)
{
    // An empty picture would divide by zero below.
    if (p.Empty() || box.cx <= 0 || box.cy <= 0)
        return NULL;
    // The smaller ratio keeps the whole picture in the frame with its proportions: 40 x 30 in a
    // 200 x 200 box gives k = 5 and a 200 x 150 bitmap. Small pictures are therefore enlarged.
    double k = std::min(double(box.cx) / p.width, double(box.cy) / p.height);
    // A very flat picture would round to nothing: 1000 x 2 in a 100 x 100 box gives k = 0.1 and a
    // height of 0, raised to 1.
    int cx = std::max(1, int(p.width * k)), cy = std::max(1, int(p.height * k));
    // The packed copy belongs to this function and is freed at the end; the bitmap returned
    // belongs to the caller.
    HGLOBAL h = p.ToHandle();
    if (h == NULL)
        return NULL;
    HBITMAP bmp = NULL;
    const BITMAPINFO* bi = (const BITMAPINFO*)GlobalLock(h);
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO out = {};
    out.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    out.bmiHeader.biWidth = cx;
    out.bmiHeader.biHeight = cy;
    out.bmiHeader.biPlanes = 1;
    out.bmiHeader.biBitCount = 24;
    void* bits = NULL;
    if (bi != NULL && dc != NULL)
        bmp = CreateDIBSection(dc, &out, DIB_RGB_COLORS, &bits, NULL, 0);
    if (bmp != NULL) {
        HGDIOBJ old = SelectObject(dc, bmp);
        SetStretchBltMode(dc, HALFTONE);
        // GDI asks for the brush origin to be set again after HALFTONE is chosen, or the brushes
        // may be misaligned.
        SetBrushOrgEx(dc, 0, 0, NULL);
        // Up to 8 bits a pixel, a full colour table lies between header and rows: 256 entries of 4
        // bytes, 1024 in all, for 8 bits. Deeper pictures are taken to have their rows right after
        // the header.
        DWORD colours = bi->bmiHeader.biBitCount <= 8 ? (1u << bi->bmiHeader.biBitCount) : 0;
        const BYTE* rows = (const BYTE*)bi + bi->bmiHeader.biSize + colours * sizeof(RGBQUAD);
        StretchDIBits(dc, 0, 0, cx, cy, 0, 0, p.width, p.height, rows, bi, DIB_RGB_COLORS, SRCCOPY);
        // The bitmap must leave the device context before that is deleted and before a static
        // control draws it.
        SelectObject(dc, old);
    }
    if (dc != NULL)
        DeleteDC(dc);
    ReleaseDC(NULL, screen);
    GlobalUnlock(h);
    GlobalFree(h);
    return bmp;
}

void ShowBitmap(HWND hDlg, Session& s, int which, HBITMAP bmp)
{
    // The static gets the new bitmap before the old one is deleted, so it is not left holding a
    // dead handle. A null bitmap just empties the slot.
    SendDlgItemMessageA(hDlg, which == 0 ? IDC_PREVIEW_BEFORE : IDC_PREVIEW_AFTER, STM_SETIMAGE,
                        IMAGE_BITMAP, (LPARAM)bmp);
    if (s.shown[which] != NULL)
        DeleteObject(s.shown[which]);
    s.shown[which] = bmp;
}

// The image with the effect at the chosen value.
void Refresh(HWND hDlg, Session& s)
{
    // Starting from the untouched picture keeps moves from adding up: a slider at 30 and then 40
    // shows the effect at 40, not at 70.
    Picture after = s.before;
    if (s.applies) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = s.value;
        // Copying the picture back means the display does not depend on what a failed call left in
        // the copy.
        if (FAILED(ApplyPictureEffect(after, s.effect, NULL, 0, v)))
            after = s.before;
    }
    ShowBitmap(hDlg, s, 1, FitBitmap(after, s.box));
}

// The three arrays run in parallel: index 0 is red or the single value, 1 is green and 2 is blue.
const int kSliders[3] = {IDC_PREVIEW_SLIDER, IDC_PREVIEW_SLIDER_GREEN, IDC_PREVIEW_SLIDER_BLUE};
const int kNames[3] = {IDC_PREVIEW_NAME, IDC_PREVIEW_NAME_GREEN, IDC_PREVIEW_NAME_BLUE};
const int kValues[3] = {IDC_PREVIEW_VALUE, IDC_PREVIEW_VALUE_GREEN, IDC_PREVIEW_VALUE_BLUE};

long SliderPos(HWND hDlg, int i)
{
    return (long)SendDlgItemMessageA(hDlg, kSliders[i], TBM_GETPOS, 0, 0);
}

// Reads the sliders into the value and shows the numbers.
void TakeSliders(HWND hDlg, Session& s)
{
    if (IsColourEffect(s.effect)) {
        long r = SliderPos(hDlg, 0), g = SliderPos(hDlg, 1), b = SliderPos(hDlg, 2);
        // RGB keeps one byte of each channel, which the slider range of 0 to 255 fits.
        s.value = (long)RGB(r, g, b);
        for (int i = 0; i < 3; i++)
            SetDlgItemInt(hDlg, kValues[i], (UINT)SliderPos(hDlg, i), FALSE);
    } else {
        s.value = SliderPos(hDlg, 0);
        // Shown as signed, since brightness and contrast go down to -100.
        SetDlgItemInt(hDlg, kValues[0], (UINT)s.value, TRUE);
    }
}

void InitDialog(HWND hDlg, Session& s)
{
    SetWindowTextA(hDlg, s.caption.c_str());
    RECT rc;
    // The first frame's client area sets the size for both images.
    GetClientRect(GetDlgItem(hDlg, IDC_PREVIEW_BEFORE), &rc);
    s.box.cx = rc.right - 4;   // inside the sunken edge
    s.box.cy = rc.bottom - 4;

    bool colour = IsColourEffect(s.effect);
    if (colour) {
        BYTE start = s.effect == ILE_PAINT ? 0 : 128;
        const UINT names[3] = {IDS_RED, IDS_GREEN, IDS_BLUE};
        for (int i = 0; i < 3; i++) {
            SendDlgItemMessageA(hDlg, kSliders[i], TBM_SETRANGE, FALSE, MAKELPARAM(0, 255));
            SendDlgItemMessageA(hDlg, kSliders[i], TBM_SETPAGESIZE, 0, 16);
            SendDlgItemMessageA(hDlg, kSliders[i], TBM_SETPOS, TRUE, start);
            SetDlgItemTextA(hDlg, kNames[i], LoadText(names[i]).c_str());
        }
    } else {
        Range r = RangeOf(s.effect);
        SendDlgItemMessageA(hDlg, kSliders[0], TBM_SETRANGEMIN, FALSE, r.minimum);
        SendDlgItemMessageA(hDlg, kSliders[0], TBM_SETRANGEMAX, FALSE, r.maximum);
        // A page step is a tenth of the range but at least 1: 200 / 10 = 20 for brightness, 60 /
        // 10 = 6 for mosaic.
        SendDlgItemMessageA(hDlg, kSliders[0], TBM_SETPAGESIZE, 0, std::max(1L, (r.maximum - r.minimum) / 10));
        // The range has to be set first, because a trackbar clamps the position to its current
        // range and posterize starts at 256.
        SendDlgItemMessageA(hDlg, kSliders[0], TBM_SETPOS, TRUE, r.start);
        SetDlgItemTextA(hDlg, kNames[0], LoadText(IDS_VALUE).c_str());
        for (int i = 1; i < 3; i++) {
            ShowWindow(GetDlgItem(hDlg, kSliders[i]), SW_HIDE);
            EnableWindow(GetDlgItem(hDlg, kSliders[i]), FALSE);
            ShowWindow(GetDlgItem(hDlg, kNames[i]), SW_HIDE);
            ShowWindow(GetDlgItem(hDlg, kValues[i]), SW_HIDE);
        }
    }
    // This note wins over the scale note when both would fit.
    if (!s.applies) {
        SetDlgItemTextA(hDlg, IDC_PREVIEW_NOTE, LoadText(IDS_NOT_APPLIED).c_str());
    } else if (s.scale > 1) {
        char note[160];
        // The resource text is the format string, so it must take exactly one int.
        snprintf(note, sizeof(note), LoadText(IDS_SCALE).c_str(), (int)s.scale);
        SetDlgItemTextA(hDlg, IDC_PREVIEW_NOTE, note);
    }
    // Must come before Refresh: the value is still 0 from Show, and this replaces it with the
    // sliders' start.
    TakeSliders(hDlg, s);
    ShowBitmap(hDlg, s, 0, FitBitmap(s.before, s.box));
    Refresh(hDlg, s);
}

INT_PTR CALLBACK PreviewProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG stores it. Messages do arrive earlier than that, hence the null
    // tests below.
    Session* s = (Session*)GetWindowLongPtrA(hDlg, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
        InitDialog(hDlg, *(Session*)lParam);
        return TRUE;
    case WM_HSCROLL:
        if (s != NULL) {
            long old = s->value;
            TakeSliders(hDlg, *s);
            // The end of a drag reports a position already handled, so the effect is applied again
            // only when the value differs.
            if (s->value != old)
                Refresh(hDlg, *s);
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            if (s != NULL)
                TakeSliders(hDlg, *s);
            // The button's identifier becomes the result of DialogBoxParamA, which Show tells
            // apart.
            EndDialog(hDlg, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_DESTROY:
        // The child controls still exist at this point, so the statics can let go of their bitmaps
        // before these are deleted.
        if (s != NULL)
            for (int i = 0; i < 2; i++)
                ShowBitmap(hDlg, *s, i, NULL);
        break;
    }
    return FALSE;
}

// A packed bitmap handle in a VARIANT, as the callers hand it.
HGLOBAL HandleOf(const VARIANT& v)
{
    // The handle travels as a 32-bit integer, signed or unsigned. A VARIANT of another type yields
    // NULL, which Show reports as a bad image.
    switch (v.vt) {
    case VT_I4: case VT_INT: return (HGLOBAL)(LONG_PTR)v.lVal;
    case VT_UI4: case VT_UINT: return (HGLOBAL)(ULONG_PTR)v.ulVal;
    default: return NULL;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The component

class ATL_NO_VTABLE CDPreviewDialog
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CDPreviewDialog, &CLSID_DPreviewDialog>,
      public ISupportErrorInfoImpl<&IID_IDPreviewDialog>,
      public IDispatchImpl<IDPreviewDialog, &IID_IDPreviewDialog, &LIBID_DPreviewLib>
{
public:
    CDPreviewDialog() : m_owner(NULL) {}

    DECLARE_REGISTRY_RESOURCEID(IDR_DPREVIEWDIALOG)

    BEGIN_COM_MAP(CDPreviewDialog)
        COM_INTERFACE_ENTRY(IDPreviewDialog)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    STDMETHOD(Show)(long effect, long kind, VARIANT image, long scale, BSTR caption,
                    VARIANT* value, VARIANT_BOOL* accepted)
    {
        if (value == NULL || accepted == NULL)
            return E_POINTER;
        // Both answers are set before the later exits, so a failure or Cancel leaves VT_EMPTY and
        // VARIANT_FALSE. The old content is overwritten, not released, since the caller's VARIANT
        // may be uninitialised.
        VariantInit(value);
        *accepted = VARIANT_FALSE;
        char head[64];
        snprintf(head, sizeof(head), "Show %ld %ld ", effect, kind);

        Session s;
        s.effect = effect;
        s.kind = kind;
        s.scale = scale;
        s.value = 0;
        s.box.cx = s.box.cy = 0;
        s.shown[0] = s.shown[1] = NULL;
        HGLOBAL h = HandleOf(image);
        if (h == NULL || !s.before.FromHandle(h)) {
            Record(std::string(head) + "bad-image");
            return Error("The image is not a packed bitmap", IID_IDPreviewDialog, E_INVALIDARG);
        }
        // A kind the library does not have previews as kind 3 would.
        s.applies = EffectSupported(kind >= 3 && kind <= 5 ? kind : 3, effect) &&
                    EffectRequiredDepth(effect) != 0;
        s.caption = Narrow(caption);
        if (s.caption.empty())
            s.caption = LoadText(IDS_PREVIEW);

        // Blocks until the dialog closes, which is why the session can live on this stack frame.
        INT_PTR r = DialogBoxParamA(_Module.GetResourceInstance(), MAKEINTRESOURCEA(IDD_PREVIEW),
                                    Owner(), PreviewProc, (LPARAM)&s);
        char line[512];
        // A long caption is cut to fit the buffer; the outcome is appended afterwards as a
        // std::string, so it is recorded even then.
        snprintf(line, sizeof(line), "%s%dx%dx%d %ld \"%s\" -> ", head, s.before.width,
                 s.before.height, s.before.bits, scale, s.caption.c_str());
        if (r == IDOK) {
            value->vt = VT_I4;
            value->lVal = s.value;
            *accepted = VARIANT_TRUE;
            Record(line + std::to_string(s.value));
            return S_OK;
        }
        // Cancel is a success for COM; the caller learns of it from accepted.
        if (r == IDCANCEL) {
            Record(std::string(line) + "cancel");
            return S_OK;
        }
        Record(std::string(line) + "failed");
        return Error("The preview dialog cannot be shown", IID_IDPreviewDialog, E_FAIL);
    }

    STDMETHOD(RedEye)(long stage)
    {
        // Recorded before the check, so refused stages appear in the log too.
        Record("RedEye " + std::to_string(stage));
        if (stage != 1)
            return E_INVALIDARG;
        MessageBoxA(Owner(), LoadText(IDS_REDEYE_TEXT).c_str(),
                    LoadText(IDS_REDEYE_CAPTION).c_str(), MB_OK | MB_ICONINFORMATION);
        return S_OK;
    }

    STDMETHOD(SetOwner)(long window)
    {
        char line[40];
        snprintf(line, sizeof(line), "SetOwner %lx", (unsigned long)window);
        Record(line);
        HWND hWnd = (HWND)(LONG_PTR)window;
        // Null is accepted and clears the owner; a refused handle leaves the earlier owner in
        // place.
        if (hWnd != NULL && !IsWindow(hWnd))
            return E_INVALIDARG;
        m_owner = hWnd;
        return S_OK;
    }

private:
    HWND Owner() const
    {
        // Tested again at each use, because the window may have been destroyed since SetOwner. The
        // fallback is the calling thread's active window, which can be NULL.
        return m_owner != NULL && IsWindow(m_owner) ? m_owner : GetActiveWindow();
    }

    HWND m_owner;
};

// DllGetClassObject and the two registration functions find the class through this table.
BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_DPreviewDialog, CDPreviewDialog)
END_OBJECT_MAP()

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH) {
        _Module.Init(ObjectMap, hInstance, &LIBID_DPreviewLib);
        DisableThreadLibraryCalls(hInstance);
        // Registers the trackbar class; a dialog template that uses an unregistered class cannot
        // be created.
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
    } else if (dwReason == DLL_PROCESS_DETACH) {
        _Module.Term();
    }
    return TRUE;
}

STDAPI DllCanUnloadNow()
{
    // The count covers live objects and server locks; S_FALSE keeps the DLL loaded while any
    // remain.
    return _Module.GetLockCount() == 0 ? S_OK : S_FALSE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return _Module.GetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer()
{
    // TRUE registers the type library as well, which callers by name depend on.
    return _Module.RegisterServer(TRUE);
}

STDAPI DllUnregisterServer()
{
    return _Module.UnregisterServer(TRUE);
}

// Returns the full length without the terminator, however little was copied. A caller can pass
// NULL and 0 to learn the length, then pass a buffer one byte larger; the log may have grown in
// between.
extern "C" int WINAPI PreviewGetLog(char* buffer, int size)
{
    AcquireSRWLockShared(&g_logLock);
    int n = (int)g_log.size();
    if (buffer != NULL && size > 0) {
        // One byte is kept for the terminator: a log of 50 characters and a size of 10 copy 9.
        int copy = std::min(n, size - 1);
        memcpy(buffer, g_log.data(), (size_t)copy);
        buffer[copy] = '\0';
    }
    ReleaseSRWLockShared(&g_logLock);
    return n;
}

extern "C" void WINAPI PreviewClearLog()
{
    AcquireSRWLockExclusive(&g_logLock);
    g_log.clear();
    ReleaseSRWLockExclusive(&g_logLock);
}
