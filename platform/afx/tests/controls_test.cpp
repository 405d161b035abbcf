// Drawing and control wrappers under the null driver: window device
// contexts, fonts, metafile contexts with their two contexts, image lists
// drawn into memory, and the common and rich edit controls.
#include "afxtest.h"

#include <afxcmn.h>
#include <afxext.h>
#include <gtest/gtest.h>

namespace {

// A 24-bit memory bitmap to draw into and read back.
struct Canvas
{
    // Members are destroyed in reverse order, so the bitmap goes before the context it is selected
    // into. The destructor therefore has to deselect it first; keep the two in this order.
    CDC dc;
    CBitmap bitmap;
    CBitmap* pOld = nullptr;
    Canvas(int cx, int cy)
    {
        // A fresh memory context holds a one-pixel monochrome bitmap. The 24-bit section selected
        // below replaces it, so that GetPixel gives back the exact RGB values that were drawn.
        dc.CreateCompatibleDC(NULL);
        BITMAPINFO bmi;
        memset(&bmi, 0, sizeof(bmi));
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = cx;
        bmi.bmiHeader.biHeight = cy;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 24;
        void* pBits = nullptr;
        // Attach hands the section's handle to the CBitmap, which deletes it. The pixel pointer is
        // a required output of the call and is not used afterwards.
        bitmap.Attach(::CreateDIBSection(dc.m_hDC, &bmi, DIB_RGB_COLORS, &pBits, NULL, 0));
        pOld = dc.SelectObject(&bitmap);
        // The tests rely on this white ground: an untouched pixel must read RGB(255, 255, 255).
        dc.FillSolidRect(0, 0, cx, cy, RGB(255, 255, 255));
    }
    ~Canvas() { dc.SelectObject(pOld); }
};

void MakeSolid(CBitmap& bitmap, COLORREF color)
{
    // The bitmap is made compatible with the screen, because one made for a new memory context
    // would be monochrome and lose the colour.
    CClientDC screen(NULL);
    bitmap.CreateCompatibleBitmap(&screen, 16, 16);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap* pOld = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 16, 16, color);
    // A bitmap can be selected into one context at a time, so it is released here before the
    // caller hands it to an image list.
    dc.SelectObject(pOld);
}

class CPainter : public CWnd
{
public:
    int m_nPaints = 0;
    CRect m_rcPaint;
    afx_msg void OnPaint()
    {
        // The constructor calls BeginPaint and the destructor EndPaint, which validates the
        // window. Without this object WM_PAINT would keep coming back and the paint count would
        // not stay at 1.
        CPaintDC dc(this);
        m_nPaints++;
        m_rcPaint = dc.m_ps.rcPaint;
        dc.FillSolidRect(&dc.m_ps.rcPaint, RGB(0, 128, 0));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPainter, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(DrawingContexts, WindowContextsAndFonts)
{
    CPainter wnd;
    ASSERT_TRUE(wnd.CreateEx(0, NULL, "paint", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 120,
                             NULL, NULL));
    {
        CClientDC dc(&wnd);
        EXPECT_NE(nullptr, dc.m_hDC);
        EXPECT_EQ(dc.m_hDC, dc.m_hAttribDC);
        EXPECT_EQ(&dc, CDC::FromHandle(dc.m_hDC));   // permanent while it lives
    }
    {
        CWindowDC dc(&wnd);
        EXPECT_NE(nullptr, dc.m_hDC);
    }
    {
        // Without a window: the screen (a font measure without a main window).
        CClientDC screen(NULL);
        EXPECT_NE(nullptr, screen.m_hDC);
        EXPECT_EQ(96, screen.GetDeviceCaps(LOGPIXELSY));
    }

    wnd.InvalidateRect(CRect(10, 10, 50, 40));
    // UpdateWindow sends WM_PAINT at once if there is an update region. Creation and
    // InvalidateRect merge into one region, so one paint covers both; the second call below finds
    // nothing to paint.
    wnd.UpdateWindow();
    EXPECT_EQ(1, wnd.m_nPaints);
    EXPECT_TRUE(wnd.m_rcPaint.PtInRect(CPoint(20, 20)));
    wnd.UpdateWindow();
    EXPECT_EQ(1, wnd.m_nPaints);   // validated by EndPaint

    // Fonts by points on the 96-dpi screen.
    CFont font;
    // The size is in tenths of a point: 120 is 12 points, and 12 * 96 / 72 = 16 pixels. The height
    // comes back as -16 because a negative value means character height, without internal leading,
    // which is why the leading is subtracted below.
    ASSERT_TRUE(font.CreatePointFont(120, "Liberation Sans"));
    LOGFONT lf;
    ASSERT_EQ((int)sizeof(LOGFONT), font.GetLogFont(&lf));
    EXPECT_EQ(-16, lf.lfHeight);
    EXPECT_STREQ("Liberation Sans", lf.lfFaceName);
    Canvas canvas(200, 50);
    CFont* pOld = canvas.dc.SelectObject(&font);
    ASSERT_NE(nullptr, pOld);
    TEXTMETRIC tm;
    ASSERT_TRUE(canvas.dc.GetTextMetrics(&tm));
    EXPECT_NEAR(16, tm.tmHeight - tm.tmInternalLeading, 1);
    CString face;
    canvas.dc.GetTextFace(face);
    EXPECT_STREQ("Liberation Sans", face);
    canvas.dc.SelectObject(pOld);
}

TEST(DrawingContexts, EnhancedMetafileRecordsOverAReference)
{
    Canvas reference(100, 100);
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(200, "Liberation Serif", &reference.dc));

    CMetaFileDC meta;
    // The description is two strings, program and picture, ended by an extra null. The literal's
    // own terminator supplies that last null after the one written out.
    ASSERT_TRUE(meta.CreateEnhanced(&reference.dc, NULL, NULL, "test\0picture\0"));
    EXPECT_NE(meta.m_hDC, meta.m_hAttribDC);
    EXPECT_EQ(reference.dc.m_hDC, meta.m_hAttribDC);

    // Measuring goes to the reference device; both get the font.
    meta.SelectObject(&font);
    CSize extent = meta.GetTextExtent("Quire", 5);
    // Selected here as well so that the comparison does not depend on what meta.SelectObject did
    // to the reference context.
    reference.dc.SelectObject(&font);
    EXPECT_EQ(reference.dc.GetTextExtent("Quire", 5), extent);
    meta.SetMapMode(MM_TEXT);
    EXPECT_EQ(MM_TEXT, meta.GetMapMode());

    CBrush red(RGB(255, 0, 0));
    meta.FillRect(CRect(10, 10, 40, 30), &red);
    HENHMETAFILE hEmf = meta.CloseEnhanced();
    ASSERT_NE(nullptr, hEmf);
    EXPECT_EQ(nullptr, meta.m_hDC);
    EXPECT_EQ(nullptr, meta.m_hAttribDC);
    EXPECT_EQ(nullptr, meta.CloseEnhanced());   // once only

    // Played back, the recording paints where it was drawn.
    ENHMETAHEADER header;
    ASSERT_TRUE(::GetEnhMetaFileHeader(hEmf, sizeof(header), &header));
    Canvas out(100, 100);
    // The header's bounds include their last pixel while a CRect excludes its right and bottom
    // edge, hence the + 1: a last column of 39 becomes an edge of 40. Without it the playback
    // would be squeezed by a pixel.
    CRect rcBounds(header.rclBounds.left, header.rclBounds.top, header.rclBounds.right + 1,
                   header.rclBounds.bottom + 1);
    ASSERT_TRUE(out.dc.PlayMetaFile(hEmf, &rcBounds));
    EXPECT_EQ(RGB(255, 0, 0), out.dc.GetPixel(20, 20));
    EXPECT_EQ(RGB(255, 255, 255), out.dc.GetPixel(60, 60));
    ::DeleteEnhMetaFile(hEmf);

    // An abandoned recording is thrown away with its object; a plain
    // metafile has no attribute context.
    CMetaFileDC* pAbandoned = new CMetaFileDC;
    // With no reference context the recording context answers attribute queries itself, so both
    // handles are equal. The object is deleted without CloseEnhanced to exercise the destructor.
    ASSERT_TRUE(pAbandoned->CreateEnhanced(NULL, NULL, NULL, NULL));
    EXPECT_EQ(pAbandoned->m_hDC, pAbandoned->m_hAttribDC);
    delete pAbandoned;
    CMetaFileDC plain;
    ASSERT_TRUE(plain.Create());
    EXPECT_EQ(nullptr, plain.m_hAttribDC);
    // Asking for the enhanced handle must fail without ending the plain recording, since Close
    // still has to return its metafile afterwards.
    EXPECT_EQ(nullptr, plain.CloseEnhanced());
    HMETAFILE hWmf = plain.Close();
    EXPECT_NE(nullptr, hWmf);
    ::DeleteMetaFile(hWmf);
}

TEST(ImageList, AddReplaceAndDraw)
{
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24, 2, 2));
    EXPECT_EQ(&images, CImageList::FromHandlePermanent(images.m_hImageList));

    // Two solid images, blue and red.
    CBitmap blue, red;
    MakeSolid(blue, RGB(0, 0, 255));
    MakeSolid(red, RGB(255, 0, 0));
    // The cast picks the overload that takes a mask bitmap; a bare NULL could also mean the colour
    // of the other overload. Blue is added twice so that Replace has an image at index 1 to
    // overwrite with red.
    EXPECT_EQ(0, images.Add(&blue, (CBitmap*)NULL));
    EXPECT_EQ(1, images.Add(&blue, (CBitmap*)NULL));
    EXPECT_EQ(2, images.GetImageCount());
    ASSERT_TRUE(images.Replace(1, &red, NULL));

    // Image 0 covers x 0 to 15 and image 1, drawn at 20, covers 20 to 35. So x = 8 is blue, 28 is
    // red and 18 lies in the gap and stays white.
    Canvas out(40, 20);
    ASSERT_TRUE(images.Draw(&out.dc, 0, CPoint(0, 0), ILD_NORMAL));
    ASSERT_TRUE(images.Draw(&out.dc, 1, CPoint(20, 0), ILD_NORMAL));
    EXPECT_EQ(RGB(0, 0, 255), out.dc.GetPixel(8, 8));
    EXPECT_EQ(RGB(255, 0, 0), out.dc.GetPixel(28, 8));
    EXPECT_EQ(RGB(255, 255, 255), out.dc.GetPixel(18, 8));

    EXPECT_TRUE(images.Remove(0));
    EXPECT_EQ(1, images.GetImageCount());
    // Detach gives the handle to the test, which must destroy it. The wrapper from FromHandle is
    // temporary: unlocking the maps with TRUE deletes such wrappers, so pTemp must not be used
    // after that.
    HIMAGELIST h = images.Detach();
    EXPECT_EQ(nullptr, CImageList::FromHandlePermanent(h));
    CImageList* pTemp = CImageList::FromHandle(h);
    EXPECT_EQ(h, pTemp->m_hImageList);
    AfxLockTempMaps();
    AfxUnlockTempMaps(TRUE);
    EXPECT_EQ(1, ::ImageList_GetImageCount(h));   // the temporary did not destroy it
    ::ImageList_Destroy(h);
}

TEST(CommonControls, SpinSliderTabAndTooltip)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, NULL, "controls", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, NULL, NULL));

    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 20), &parent, 10));
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT,
                            CRect(60, 0, 75, 20), &parent, 11));
    spin.SetBuddy(&buddy);
    EXPECT_EQ(&buddy, spin.GetBuddy());
    spin.SetRange(0, 360);
    // Both start at a value outside the range, so an output that GetRange leaves unset fails the
    // checks.
    int lo = -1, hi = -1;
    spin.GetRange(lo, hi);
    EXPECT_EQ(0, lo);
    EXPECT_EQ(360, hi);
    spin.SetPos(45);
    EXPECT_EQ(45, spin.GetPos());
    EXPECT_EQ("45", afxtest::TextOf(buddy.m_hWnd));

    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(0, 30, 200, 60), &parent, 12));
    slider.SetRange(-50, 50);
    slider.SetPos(80);   // clamped by the control
    EXPECT_EQ(-50, slider.GetRangeMin());
    EXPECT_EQ(50, slider.GetRangeMax());
    EXPECT_EQ(50, slider.GetPos());

    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 70, 200, 120), &parent, 13));
    EXPECT_TRUE(tabs.InsertItem(0, "First"));
    EXPECT_TRUE(tabs.InsertItem(1, "Second"));
    EXPECT_EQ(2, tabs.GetItemCount());
    tabs.SetCurSel(1);
    EXPECT_EQ(1, tabs.GetCurSel());
    char sz[32] = "";
    TCITEM item;
    // The mask tells the control which members are valid. Only the text buffer and its size are
    // set, the rest of the structure holds no defined values.
    item.mask = TCIF_TEXT;
    item.pszText = sz;
    item.cchTextMax = sizeof(sz);
    ASSERT_TRUE(tabs.GetItem(1, &item));
    EXPECT_STREQ("Second", sz);

    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&parent));
    EXPECT_TRUE(tips.AddTool(&buddy, "The angle"));
    // This tool is a rectangle of the parent with its own id and its text from the string table,
    // while the first is a whole window. Deleting the buddy's tool therefore leaves one.
    EXPECT_TRUE(tips.AddTool(&parent, AFX_IDP_FAILED_TO_OPEN_DOC, CRect(0, 0, 10, 10), 77));
    EXPECT_EQ(2, tips.GetToolCount());
    CString text;
    tips.GetText(text, &buddy);
    EXPECT_STREQ("The angle", text);
    tips.UpdateTipText("New text", &buddy);
    tips.GetText(text, &buddy);
    EXPECT_STREQ("New text", text);
    tips.DelTool(&buddy);
    EXPECT_EQ(1, tips.GetToolCount());
}

TEST(CommonControls, RichEditTextFormatAndColours)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, NULL, "rich", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, NULL, NULL));
    CRichEditCtrl edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL,
                            CRect(0, 0, 200, 100), &parent, 1));
    edit.SetWindowText("Sticky note");
    EXPECT_EQ(11, edit.GetTextLength());
    EXPECT_FALSE(edit.GetModify());
    // The end of a selection is exclusive: 0 to 6 covers the six letters of "Sticky", and
    // ReplaceSel then changes just those.
    edit.SetSel(0, 6);
    EXPECT_STREQ("Sticky", edit.GetSelText());
    long nStart = -1, nEnd = -1;
    edit.GetSel(nStart, nEnd);
    EXPECT_EQ(0, nStart);
    EXPECT_EQ(6, nEnd);
    edit.ReplaceSel("Yellow");
    CString text;
    edit.GetWindowText(text);
    EXPECT_STREQ("Yellow note", text);

    CHARFORMAT cf;
    memset(&cf, 0, sizeof(cf));
    // Only members named in the mask are applied, so the zeroed face and height do not disturb the
    // default format.
    cf.dwMask = CFM_COLOR | CFM_BOLD;
    cf.crTextColor = RGB(0, 0, 200);
    cf.dwEffects = CFE_BOLD;
    EXPECT_TRUE(edit.SetDefaultCharFormat(cf));
    CHARFORMAT back;
    memset(&back, 0, sizeof(back));
    edit.GetDefaultCharFormat(back);
    EXPECT_EQ(RGB(0, 0, 200), back.crTextColor);
    EXPECT_TRUE(back.dwEffects & CFE_BOLD);

    // The call returns the colour it replaces. Restoring the old one is thus also the way to read
    // back the colour set here.
    COLORREF old = edit.SetBackgroundColor(FALSE, RGB(255, 255, 160));
    EXPECT_EQ(RGB(255, 255, 160), edit.SetBackgroundColor(FALSE, old));
    edit.SetModify(TRUE);
    EXPECT_TRUE(edit.GetModify());
}

} // namespace
