// The registered preview component as its callers reach it: by ProgID or
// class identifier, its dialog driven by a hook (sliders moved, the preview
// read back from the live dialog, OK or Cancel pressed), its answers, the
// record of calls, and the handles and arguments it must refuse.
#include "QuirePreview.h"
#include "afxtest.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>

using afxtest::AutoPress;

namespace {

// A 24-bit packed bitmap of one colour (the callers' currency).
HGLOBAL SolidBitmap(int w, int h, COLORREF c)
{
    // Rows of a packed bitmap are padded to 4 bytes: 50 pixels take 150 bytes and a stride of 152.
    int stride = (w * 3 + 3) & ~3;
    // The zeroed memory also sets the header fields not filled in below, so the compression is
    // BI_RGB, and leaves the row padding at 0.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + stride * h);
    BITMAPINFOHEADER* bi = (BITMAPINFOHEADER*)GlobalLock(g);
    bi->biSize = sizeof(BITMAPINFOHEADER);
    bi->biWidth = w;
    bi->biHeight = h;
    bi->biPlanes = 1;
    bi->biBitCount = 24;
    bi->biSizeImage = stride * h;
    BYTE* rows = (BYTE*)(bi + 1);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            BYTE* p = rows + y * stride + x * 3;
            // The bytes of a 24-bit pixel run blue, green, red, the reverse of a COLORREF.
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    GlobalUnlock(g);
    return g;
}

VARIANT HandleVariant(HGLOBAL h)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    // Narrows the handle to 32 bits, the form the component widens again. A null handle becomes 0.
    v.lVal = (LONG)(LONG_PTR)h;
    return v;
}

// The colour in the middle of the bitmap a static control shows.
COLORREF MiddleOf(HWND hDlg, int id)
{
    // The handle stays the component's, so it is only looked at here and not deleted.
    HBITMAP bmp = (HBITMAP)SendDlgItemMessageA(hDlg, id, STM_GETIMAGE, IMAGE_BITMAP, 0);
    BITMAP info;
    // CLR_INVALID equals no RGB colour, so a missing image fails the comparison in the test.
    if (bmp == NULL || !GetObjectA(bmp, sizeof(info), &info))
        return CLR_INVALID;
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, bmp);
    COLORREF c = GetPixel(dc, info.bmWidth / 2, info.bmHeight / 2);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

// Moves a slider as the user's keyboard would end a drag.
void MoveSlider(HWND hDlg, int id, int pos)
{
    HWND slider = GetDlgItem(hDlg, id);
    SendMessageA(slider, TBM_SETPOS, TRUE, pos);
    // TBM_SETPOS does not tell the parent, so the scroll message is sent by hand. SendMessageA
    // returns after the dialog has handled it, so the new preview can be read straight away.
    SendMessageA(hDlg, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), (LPARAM)slider);
}

// Gives each test its own component and an empty log. The component is found through the registry,
// so it must be registered before these tests run.
class Preview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(NULL)));
        CLSID clsid;
        ASSERT_EQ(S_OK, CLSIDFromProgID(L"Snapwell.DPreviewDialog", &clsid));
        EXPECT_TRUE(IsEqualCLSID(CLSID_DPreviewDialog, clsid));
        ASSERT_EQ(S_OK, CoCreateInstance(clsid, NULL, CLSCTX_ALL, IID_IDPreviewDialog, (void**)&m_p));
        // The log belongs to the DLL and outlives the objects, so lines of an earlier test would
        // otherwise show up in this one.
        QuirePreviewClearLog();
    }
    void TearDown() override
    {
        // The pointer is still null if an assertion ended SetUp early. The release has to come
        // before COM is shut down.
        if (m_p)
            m_p->Release();
        CoUninitialize();
    }
    IDPreviewDialog* m_p = nullptr;
};

} // namespace

TEST_F(Preview, ShowsTheEffectOnTheBitmapAndAnswersTheChosenValue)
{
    HGLOBAL image = SolidBitmap(40, 30, RGB(100, 100, 100));
    std::string title;
    COLORREF before = 0, startAfter = 0, movedAfter = 0;
    LRESULT minimum = 0, maximum = 0, start = -1;
    // Set up before Show, which does not return until the dialog closes; everything to be checked
    // on the live dialog is read inside this callback.
    AutoPress press([&](HWND hDlg) {
        title = afxtest::TextOf(hDlg);
        HWND slider = GetDlgItem(hDlg, IDC_PREVIEW_SLIDER);
        minimum = SendMessageA(slider, TBM_GETRANGEMIN, 0, 0);
        maximum = SendMessageA(slider, TBM_GETRANGEMAX, 0, 0);
        start = SendMessageA(slider, TBM_GETPOS, 0, 0);
        before = MiddleOf(hDlg, IDC_PREVIEW_BEFORE);
        startAfter = MiddleOf(hDlg, IDC_PREVIEW_AFTER);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, IDC_PREVIEW_SLIDER_GREEN)));
        MoveSlider(hDlg, IDC_PREVIEW_SLIDER, 30);
        movedAfter = MiddleOf(hDlg, IDC_PREVIEW_AFTER);
        EXPECT_EQ("30", afxtest::TextOf(GetDlgItem(hDlg, IDC_PREVIEW_VALUE)));
        // Ends the modal loop; without it Show would wait for a user.
        AutoPress::Press(hDlg, IDOK);
    });
    BSTR caption = SysAllocString(L"Brightness");
    VARIANT value;
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_p->Show(40300, 3, HandleVariant(image), 1, caption, &value, &accepted));
    SysFreeString(caption);

    EXPECT_EQ(1, press.Count());
    EXPECT_EQ("Brightness", title);
    EXPECT_EQ(-100, minimum);
    EXPECT_EQ(100, maximum);
    EXPECT_EQ(0, start);
    EXPECT_EQ(RGB(100, 100, 100), before);
    EXPECT_EQ(RGB(100, 100, 100), startAfter);   // brightness 0 changes nothing
    // 30 * 255 / 100 is 76 in whole numbers, and 100 + 76 = 176.
    EXPECT_EQ(RGB(176, 176, 176), movedAfter);   // the library's +30: 30 * 255 / 100
    EXPECT_EQ(VARIANT_TRUE, accepted);
    EXPECT_EQ(VT_I4, value.vt);
    EXPECT_EQ(30, value.lVal);
    EXPECT_EQ("Show 40300 3 40x30x24 1 \"Brightness\" -> 30\n", QuirePreviewLog());
    // GlobalSize gives 0 for a handle that is no longer valid, so this shows that Show did not
    // free the image.
    EXPECT_NE(0u, GlobalSize(image));   // the caller's still
    GlobalFree(image);
}

TEST_F(Preview, ColourEffectsHaveAChannelEachAndCancelAnswersNothing)
{
    HGLOBAL image = SolidBitmap(64, 64, RGB(100, 100, 100));
    COLORREF after = 0;
    // Captured by reference, so changing it later makes the same callback cancel the second
    // dialog.
    int pressWhat = IDOK;
    AutoPress press([&](HWND hDlg) {
        EXPECT_EQ(128, SendDlgItemMessageA(hDlg, IDC_PREVIEW_SLIDER_BLUE, TBM_GETPOS, 0, 0));
        // Green is left alone at its start of 128, which the expected colour and value below rely
        // on.
        MoveSlider(hDlg, IDC_PREVIEW_SLIDER, 200);
        MoveSlider(hDlg, IDC_PREVIEW_SLIDER_BLUE, 28);
        after = MiddleOf(hDlg, IDC_PREVIEW_AFTER);
        AutoPress::Press(hDlg, pressWhat);
    });
    VARIANT value;
    VARIANT_BOOL accepted;
    ASSERT_EQ(S_OK, m_p->Show(40340, 4, HandleVariant(image), 1, NULL, &value, &accepted));
    // Red is 100 + 72 = 172, green 100 + 0 = 100, and blue 100 - 100 = 0.
    EXPECT_EQ(RGB(172, 100, 0), after);   // each channel moves by (c - 128)
    EXPECT_EQ(VARIANT_TRUE, accepted);
    EXPECT_EQ((LONG)RGB(200, 128, 28), value.lVal);

    pressWhat = IDCANCEL;
    // A type left over from the first call, so the later check for VT_EMPTY proves that Show
    // resets it.
    value.vt = VT_I4;
    ASSERT_EQ(S_OK, m_p->Show(40340, 4, HandleVariant(image), 1, NULL, &value, &accepted));
    EXPECT_EQ(VARIANT_FALSE, accepted);
    EXPECT_EQ(VT_EMPTY, value.vt);
    EXPECT_EQ(2, press.Count());
    EXPECT_EQ("Preview", press.Captions()[1]);   // no caption: the dialog's own
    // The colour is logged as one decimal number: 200 + 128 * 256 + 28 * 65536 = 1867976.
    EXPECT_EQ("Show 40340 4 64x64x24 1 \"Preview\" -> 1867976\n"
              "Show 40340 4 64x64x24 1 \"Preview\" -> cancel\n", QuirePreviewLog());
    GlobalFree(image);
}

TEST_F(Preview, AnEffectTheKindCannotApplyShowsTheImageUnchanged)
{
    HGLOBAL image = SolidBitmap(20, 20, RGB(10, 200, 30));
    COLORREF after = 0;
    std::string note;
    AutoPress press([&](HWND hDlg) {
        // The slider still works when the effect cannot be applied; only the picture stays as it
        // was.
        MoveSlider(hDlg, IDC_PREVIEW_SLIDER, 80);
        after = MiddleOf(hDlg, IDC_PREVIEW_AFTER);
        note = afxtest::TextOf(GetDlgItem(hDlg, IDC_PREVIEW_NOTE));
        AutoPress::Press(hDlg, IDOK);
    });
    VARIANT value;
    VARIANT_BOOL accepted;
    // Noise belongs to library kind 5 only.
    ASSERT_EQ(S_OK, m_p->Show(40323, 3, HandleVariant(image), 4, NULL, &value, &accepted));
    EXPECT_EQ(RGB(10, 200, 30), after);
    // The scale passed is 4, which would bring up the scale note, so this also checks that the
    // refusal note comes first.
    EXPECT_NE(std::string::npos, note.find("cannot apply"));
    // The chosen value is returned even though the preview could not show it.
    EXPECT_EQ(80, value.lVal);
    GlobalFree(image);
}

TEST_F(Preview, BadArgumentsAreRefusedWithoutADialog)
{
    // No dialog should open here; the count of 0 at the end confirms it.
    AutoPress press(IDOK);
    HGLOBAL zeros = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    HGLOBAL cut = SolidBitmap(50, 50, 0);
    // The header still claims 50 x 50 pixels, which need 40 + 152 * 50 = 7640 bytes, but only 200
    // remain. After this call only the new handle is used and freed.
    HGLOBAL small = GlobalReAlloc(cut, 200, GMEM_MOVEABLE);   // rows missing
    ASSERT_NE(nullptr, small);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    // Digits in a string are not converted to a handle; the type alone rules it out.
    text.bstrVal = SysAllocString(L"123");
    struct Case { const char* what; VARIANT image; };
    VARIANT empty;
    VariantInit(&empty);
    // The array copies the VARIANT structures only, so its string entry shares the BSTR of text,
    // which is cleared once at the end.
    const Case cases[] = {
        {"empty", empty},
        {"a string", text},
        {"a null handle", HandleVariant(NULL)},
        {"not a bitmap", HandleVariant(zeros)},
        {"rows missing", HandleVariant(small)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VARIANT value;
        // Starts as true so that the check below proves the refusal wrote to it.
        VARIANT_BOOL accepted = VARIANT_TRUE;
        EXPECT_EQ(E_INVALIDARG, m_p->Show(40300, 3, c.image, 1, NULL, &value, &accepted));
        EXPECT_EQ(VARIANT_FALSE, accepted);
        EXPECT_EQ(VT_EMPTY, value.vt);
    }
    HGLOBAL image = SolidBitmap(4, 4, 0);
    VARIANT value;
    VARIANT_BOOL accepted;
    // The image is valid here, so the missing pointer is the only reason to refuse.
    EXPECT_EQ(E_POINTER, m_p->Show(40300, 3, HandleVariant(image), 1, NULL, NULL, &accepted));
    EXPECT_EQ(E_POINTER, m_p->Show(40300, 3, HandleVariant(image), 1, NULL, &value, NULL));
    // Relies on this number not being the handle of an existing window.
    EXPECT_EQ(E_INVALIDARG, m_p->SetOwner(0x12345678));
    EXPECT_EQ(E_INVALIDARG, m_p->RedEye(2));
    EXPECT_EQ(0, press.Count());
    EXPECT_NE(std::string::npos, QuirePreviewLog().find("Show 40300 3 bad-image"));
    VariantClear(&text);
    GlobalFree(zeros);
    GlobalFree(small);
    GlobalFree(image);
}

TEST_F(Preview, DialogsBelongToTheOwnerWindowAndKeepItDisabled)
{
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 300, 200, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, owner);
    // Must precede Show, which looks up the owner at the moment it opens the dialog.
    ASSERT_EQ(S_OK, m_p->SetOwner((long)(LONG_PTR)owner));
    HWND seenOwner = NULL;
    BOOL ownerEnabled = TRUE;
    AutoPress press([&](HWND hDlg) {
        seenOwner = GetWindow(hDlg, GW_OWNER);
        // Windows disables the owner of a modal dialog while it is open, so this has to be read
        // from inside the callback.
        ownerEnabled = IsWindowEnabled(owner);
        AutoPress::Press(hDlg, IDOK);
    });
    HGLOBAL image = SolidBitmap(8, 8, RGB(1, 2, 3));
    VARIANT value;
    VARIANT_BOOL accepted;
    ASSERT_EQ(S_OK, m_p->Show(40304, 3, HandleVariant(image), 1, NULL, &value, &accepted));
    EXPECT_EQ(owner, seenOwner);
    EXPECT_FALSE(ownerEnabled);
    // The owner is enabled again by the time Show returns.
    EXPECT_TRUE(IsWindowEnabled(owner));

    // The red-eye instruction is a message box of the same owner.
    seenOwner = NULL;
    // The same callback handles the message box, whose single button also answers to IDOK.
    ASSERT_EQ(S_OK, m_p->RedEye(1));
    EXPECT_EQ(owner, seenOwner);
    EXPECT_EQ("Red-eye removal", press.Captions().back());
    char expected[64];
    snprintf(expected, sizeof(expected), "SetOwner %lx\n", (unsigned long)(LONG_PTR)owner);
    // SetUp emptied the log and SetOwner was the first call after it, so its line must stand at
    // position 0.
    EXPECT_EQ(0u, QuirePreviewLog().find(expected));
    DestroyWindow(owner);
    GlobalFree(image);
}

// Does not use the fixture, so it starts and ends COM itself and creates its own object.
TEST(PreviewRegistration, ReachedAsTheImageControlReachesIt)
{
    // By the class identifier in braces, as IUnknown, run, then the interface;
    // its methods also by name through the registered type library.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(NULL)));
    CLSID clsid;
    ASSERT_EQ(S_OK, CLSIDFromString(L"{0AC0DF9C-76E8-473D-9721-13615961250A}", &clsid));
    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, NULL, 0x17, IID_IUnknown, (void**)&unknown));
    EXPECT_EQ(S_OK, OleRun(unknown));
    IDPreviewDialog* p = nullptr;
    ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IDPreviewDialog, (void**)&p));
    IDispatch* d = nullptr;
    ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IDispatch, (void**)&d));
    LPOLESTR names[] = {(LPOLESTR)L"Show", (LPOLESTR)L"RedEye", (LPOLESTR)L"SetOwner"};
    for (int i = 0; i < 3; i++) {
        DISPID id = 0;
        EXPECT_EQ(S_OK, d->GetIDsOfNames(IID_NULL, &names[i], 1, LOCALE_USER_DEFAULT, &id));
        // The identifiers 1, 2 and 3 follow the order of the names; callers that bind by number
        // depend on them, as the Invoke of 3 below does.
        EXPECT_EQ(i + 1, id);
    }
    // SetOwner(0) by name.
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = 0;
    // One positional argument and no named ones.
    DISPPARAMS params = {&arg, NULL, 1, 0};
    EXPECT_EQ(S_OK, d->Invoke(3, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, NULL,
                              NULL, NULL));
    // All three pointers hold a reference of their own to the object, and each is given up before
    // COM is shut down.
    d->Release();
    p->Release();
    unknown->Release();
    CoUninitialize();
}
