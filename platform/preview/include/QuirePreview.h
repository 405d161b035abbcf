// The preview component: a COM server of ours standing in for the outside
// preview dialog that the viewer and the image-editing control ask for the
// parameter of an image effect.  It shows the bitmap it is handed before and
// after the effect, with the effect's parameter on sliders, and answers the
// value chosen and whether the user accepted it.
//
// Identifiers (declared in src/PreviewDialog.idl):
//   IID_IDPreviewDialog  {C9D1BD79-37C8-4C1B-8F8E-0D5B133B6F50}
//   LIBID_DPreviewLib    {F28B708C-DA04-42DF-9B4F-221AE7D9CEEE}
//   CLSID_DPreviewDialog {0AC0DF9C-76E8-473D-9721-13615961250A}
//   ProgID "Snapwell.DPreviewDialog" (version-dependent ".1")
// Server: QuirePreview.dll, in-process, apartment threaded, registered with
// regsvr32 (class, ProgID and type-library keys).
//
// Contract of IDPreviewDialog (slot numbers count IUnknown and IDispatch):
//   7  Show(effect, kind, image, scale, caption, [out] value, [out] accepted)
//        image: a VT_I4 (or VT_UI4, VT_INT, VT_UINT) VARIANT holding a packed
//        bitmap handle, read and never freed (it stays the caller's); kind:
//        the image-library kind the effect is previewed with (3, 4 or 5; the
//        viewer passes 3), so the preview applies the effect as that library
//        kind does (unsupported effects show the image unchanged); scale: how
//        many image pixels one preview pixel stands for (shown); caption:
//        the dialog's title (the effect's name when null or empty).
//        The modal dialog belongs to the owner window (SetOwner), else to the
//        active window.  OK: value = VT_I4 with the chosen parameter (a
//        COLORREF for the colour effects 40340 and 40345), accepted =
//        VARIANT_TRUE.  Cancel: value VT_EMPTY, accepted VARIANT_FALSE.  Both
//        answer S_OK; E_POINTER for a null out pointer, E_INVALIDARG for an
//        image that is not a readable packed bitmap, E_FAIL when the dialog
//        cannot be shown.
//   8  RedEye(stage)   stage 1: tells the user to mark the eyes (a message
//        box with OK, owned like the dialog); other stages: E_INVALIDARG.
//   9  SetOwner(window) the owner of later dialogs; 0 for none;
//        E_INVALIDARG for a value that is not a window.
//
// Parameters by effect (minimum, maximum, start):
//   40300 brightness, 40304 contrast           -100 .. 100, 0
//   40319 blur, 40323 noise, 40332 fade,
//   40335 sepia, 40341 darken                   0 .. 100, 0
//   40320 sharpen                               0 .. 200, 0
//   40328 saturation                            0 .. 200, 100
//   40330 posterize (levels)                    2 .. 256, 256
//   40338                                       0 .. 120, 0
//   40343 mosaic (cell size)                    4 .. 64, 4
//   40340 colour, 40345 paint                   red, green and blue 0 .. 255,
//                                               start 128 each (0 for paint)
//   any other effect                            0 .. 100, 0
#ifndef QUIRE_PREVIEW_H
#define QUIRE_PREVIEW_H

// The dialog's controls, for tests that drive it by a hook.
#define IDD_PREVIEW              100
#define IDC_PREVIEW_BEFORE       1001   // static: the image as handed (SS_BITMAP)
#define IDC_PREVIEW_AFTER        1002   // static: the image with the effect
#define IDC_PREVIEW_SLIDER       1010   // trackbar: the value, or red
#define IDC_PREVIEW_SLIDER_GREEN 1011   // trackbars of the colour effects only
#define IDC_PREVIEW_SLIDER_BLUE  1012
#define IDC_PREVIEW_NAME         1020   // static: what the first slider sets
#define IDC_PREVIEW_NAME_GREEN   1021
#define IDC_PREVIEW_NAME_BLUE    1022
#define IDC_PREVIEW_VALUE        1030   // static: the first slider's value
#define IDC_PREVIEW_VALUE_GREEN  1031
#define IDC_PREVIEW_VALUE_BLUE   1032
#define IDC_PREVIEW_NOTE         1040   // static: the scale, or that the kind cannot apply it

#ifndef RC_INVOKED

#include <windows.h>
#include <ole2.h>
#include <string>
#include "PreviewDialog.h"

// Every call made in this process, oldest first, one line each:
//   SetOwner <window, hexadecimal>
//   Show <effect> <kind> <width>x<height>x<bits> <scale> "<caption>" -> <value>|cancel
//   Show <effect> <kind> bad-image
//   RedEye <stage>
// PreviewGetLog copies the record (truncated to size - 1 characters and
// terminated) and answers its full length.
extern "C" int WINAPI PreviewGetLog(char* buffer, int size);
extern "C" void WINAPI PreviewClearLog();

// The record through the loaded server (empty when it is not loaded).
inline std::string QuirePreviewLog()
{
    HMODULE h = GetModuleHandleA("QuirePreview.dll");
    typedef int(WINAPI * GetLog)(char*, int);
    GetLog get = h ? (GetLog)(void*)GetProcAddress(h, "PreviewGetLog") : NULL;
    if (get == NULL)
        return std::string();
    std::string s((size_t)get(NULL, 0), '\0');
    if (!s.empty())
        get(&s[0], (int)s.size() + 1);
    return s;
}

inline void QuirePreviewClearLog()
{
    HMODULE h = GetModuleHandleA("QuirePreview.dll");
    typedef void(WINAPI * ClearLog)();
    ClearLog clear = h ? (ClearLog)(void*)GetProcAddress(h, "PreviewClearLog") : NULL;
    if (clear != NULL)
        clear();
}

#endif // RC_INVOKED

#endif // QUIRE_PREVIEW_H
