// The viewer as a user drives it: the program starts as Quireview.exe
// starts (its own InitInstance), opens a sample document and is driven by
// menu commands, keys and the find dialog.  What it did is read back from
// outside: the view's pixels captured from its window, the clipboard, and
// the saved file reopened through the document library's flat interface.
#include "viewer_harness.h"
#include "flat_test_support.h"

#include <CodexView.h>
#include <PrintDialogCustom.h>
#include <Engine.h>
#include <Frames.h>
#include <Quire.h>
#include <QuireFlat.h>
#include <DIB.h>
#include <ViewerRes.h>
#include <MessageBoxProbe.h>

#include <gtest/gtest.h>

#include <fstream>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace viewertest;

CTestViewerApp theApp;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A key as the message loop delivers it, with Ctrl held or not.
void Key(UINT vk, BOOL bCtrl = FALSE)
{
    BYTE state[256];
    ::GetKeyboardState(state);
    state[VK_CONTROL] = bCtrl ? 0x80 : 0;
    ::SetKeyboardState(state);
    CCodexView* pView = ActiveView();
    ::PostMessageA(pView->m_hWnd, WM_KEYDOWN, vk, 1);
    ::PostMessageA(pView->m_hWnd, WM_KEYUP, vk, 0xC0000001);
    afxtest::PumpPending();
    state[VK_CONTROL] = 0;
    ::SetKeyboardState(state);
}

// The words of the current document of the flat interface.
std::wstring Words(const std::string& path)
{
    EXPECT_EQ(0u, Load(path.c_str()));
    HGLOBAL h = NULL;
    DWORD size = 0;
    std::wstring words;
    if (GetWords(&h, &size) == 0 && h != NULL)
    {
        words = flattest::BlockText(h);
        ::GlobalFree(h);
    }
    Close();
    return words;
}

// A page's bitmap through the flat interface, as a packed bitmap block.
std::vector<BYTE> PageBits(const std::string& path, int page)
{
    std::vector<BYTE> bits;
    if (Load(path.c_str()) != 0)
        return bits;
    HGLOBAL h = NULL;
    if (GetPageDIB(page, &h) == 0 && h != NULL)
    {
        bits = flattest::BlockBytes(h);
        ::GlobalFree(h);
    }
    Close();
    return bits;
}

class Viewer : public SampleDocument
{
protected:
    Viewer() : SampleDocument("viewer.quire") {}
    CCodexDoc* Doc() { return m_pDoc; }
};

} // namespace

TEST_F(Viewer, OpensTheDocumentIntoItsLayersAndShowsPageOne)
{
    EXPECT_TRUE(m_pDoc->IsKindOf(RUNTIME_CLASS(CCodexDoc)));
    CListLayer layers = Doc()->GetLayers();
    ASSERT_EQ(3, layers.GetCount());
    EXPECT_STREQ("SYSTEM", layers.GetHead()->GetName());
    EXPECT_STREQ("PERSONAL", layers.GetTail()->GetName());
    EXPECT_EQ(layers.GetTail(), Doc()->GetCurrentLayer());
    EXPECT_EQ(3u, Doc()->GetPageCount());
    EXPECT_EQ(3, Doc()->GetThumbnails()->GetImageCount());
    EXPECT_EQ(1u, ActiveView()->GetPageNumber());
    EXPECT_FALSE(m_pDoc->IsModified());
}

// Mean absolute difference of the grey levels of a view area and the page
// image at the same place, over blocks of 8 x 8 view pixels (view pixel
// (x, y) shows image pixel (x * 100 / zoom, y * 100 / zoom) at 96 dpi):
// block means do not depend on how the view filters when it scales, and
// an image at another place or size is still far off.
double Difference(afxtest::Canvas& view, PageReference& ref, CRect area, double zoom,
                  CPoint scroll = CPoint(0, 0))
{
    auto grey = [](COLORREF c) { return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3; };
    double sum = 0;
    int n = 0;
    const int B = 8;
    for (int y0 = area.top; y0 + B <= area.bottom; y0 += B)
        for (int x0 = area.left; x0 + B <= area.right; x0 += B)
        {
            double a = 0, b = 0;
            for (int y = y0; y < y0 + B; y++)
                for (int x = x0; x < x0 + B; x++)
                    a += grey(view.At(x, y));
            int ix0 = (int)((x0 + scroll.x) * 100 / zoom), iy0 = (int)((y0 + scroll.y) * 100 / zoom);
            int k = (int)(B * 100 / zoom + 0.5);
            for (int y = iy0; y < iy0 + k; y++)
                for (int x = ix0; x < ix0 + k; x++)
                    b += grey(ref.At(x, y));
            sum += fabs(a / (B * B) - b / (k * k));
            n++;
        }
    return n > 0 ? sum / n : 255;
}

TEST_F(Viewer, PagesTurnByCommandAndKey)
{
    CCodexView* pView = ActiveView();
    struct Step
    {
        const char* what;
        UINT nCommand;   // 0: the key
        UINT vk;
        BOOL bCtrl;
        UINT nPage;
    } steps[] = {
        {"next page", ID_PAGE_NEXT, 0, FALSE, 2},
        {"next page", ID_PAGE_NEXT, 0, FALSE, 3},
        {"next page at the last page does nothing", ID_PAGE_NEXT, 0, FALSE, 3},
        {"previous page", ID_PAGE_PREVIOUS, 0, FALSE, 2},
        {"first page", ID_PAGE_FIRST, 0, FALSE, 1},
        {"previous page at the first page does nothing", ID_PAGE_PREVIOUS, 0, FALSE, 1},
        {"Ctrl+Page Down", 0, VK_NEXT, TRUE, 2},
        {"Ctrl+Page Up", 0, VK_PRIOR, TRUE, 1},
        {"last page", ID_PAGE_LAST, 0, FALSE, 3},
        {"page 2 by number", ID_PAGE_N_FIRST + 2, 0, FALSE, 2},
    };
    for (const Step& s : steps)
    {
        if (s.nCommand != 0)
            Command(s.nCommand);
        else
            Key(s.vk, s.bCtrl);
        EXPECT_EQ(s.nPage, pView->GetPageNumber()) << s.what;
        EXPECT_EQ(Doc()->GetPage((int)s.nPage), Doc()->GetPage()) << s.what;
    }
    EXPECT_FALSE(pView->MoveToPage(4));
    EXPECT_EQ(2u, pView->GetPageNumber());
}

TEST_F(Viewer, ViewShowsThePageImageAtItsPlaceAndZoom)
{
    CCodexView* pView = ActiveView();
    PageReference ref;
    ASSERT_TRUE(ref.Load(SamplePath(), 1));
    CSize page = ref.size;

    struct Case
    {
        UINT nCommand;
        int zoom;
    } cases[] = {{ID_ZOOM_100, 100}, {ID_ZOOM_200, 200}, {ID_ZOOM_50, 50}, {ID_ZOOM_100, 100}};
    for (const Case& c : cases)
    {
        Command(c.nCommand);
        EXPECT_EQ(CSize(c.zoom, c.zoom), pView->GetZoom());
        // The scroll range is the page at that zoom less the window.
        CSize total = pView->GetTotalSize();
        EXPECT_NEAR(page.cx * c.zoom / 100, total.cx, 2) << c.zoom;
        EXPECT_NEAR(page.cy * c.zoom / 100, total.cy, 2) << c.zoom;
        std::unique_ptr<afxtest::Canvas> shot = Capture(ActiveView());
        CRect area(0, 0, std::min(shot->cx, (int)total.cx), std::min(shot->cy, (int)total.cy));
        EXPECT_LT(Difference(*shot, ref, area, c.zoom), 6.0) << "zoom " << c.zoom;
        // Beyond the page, the view's grey.
        if (total.cx < shot->cx)
        {
            EXPECT_EQ(RGB(0x80, 0x80, 0x80), shot->At(shot->cx - 2, 2)) << c.zoom;
        }
    }
    // Scrolled down by a page: the image moves with the scroll position.
    Key(VK_NEXT);
    CPoint pos = pView->GetScrollPosition();
    ASSERT_GT(pos.y, 0);
    std::unique_ptr<afxtest::Canvas> shot = Capture(ActiveView());
    CRect area(0, 0, std::min(shot->cx, (int)page.cx), std::min(shot->cy, (int)(page.cy - pos.y)));
    EXPECT_LT(Difference(*shot, ref, area, 100, pos), 6.0);
    // Against the unscrolled image it is not the same picture.
    EXPECT_GT(Difference(*shot, ref, area, 100), 6.0);
}


// Words of the sample's pages as its maker listed them (page n: line n).
std::vector<std::vector<std::string>> SampleWords()
{
    std::string path = SamplePath() + ".txt";
    std::ifstream in(path);
    std::vector<std::vector<std::string>> pages;
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> words;
        std::istringstream s(line);
        std::string w;
        while (s >> w)
        {
            while (!w.empty() && ispunct((unsigned char)w.back()))
                w.pop_back();
            words.push_back(w);
        }
        pages.push_back(words);
    }
    return pages;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

// A word of page 2 that page 1 does not hold, and its first box on page 2 in
// document units (from the sample's list of boxes).
struct SampleWord
{
    std::string text;
    CRect box;
};

SampleWord WordOnlyOnPage2()
{
    std::vector<std::vector<std::string>> pages = SampleWords();
    SampleWord found;
    if (pages.size() < 2)
        return found;
    for (const std::string& w : pages[1])
    {
        if (w.size() < 5)
            continue;
        BOOL bOnPage1 = FALSE;
        for (const std::string& v : pages[0])
            bOnPage1 |= Lower(v) == Lower(w);
        if (!bOnPage1)
        {
            found.text = w;
            break;
        }
    }
    std::ifstream in(SamplePath() + ".boxes");
    std::string line;
    while (std::getline(in, line))
    {
        int page = 0, l = 0, t = 0, r = 0, b = 0;
        char word[64] = "";
        std::istringstream s(line);
        std::string rest;
        s >> page >> l >> t >> r >> b;
        std::string last;
        while (s >> rest)
            last = rest;
        while (!last.empty() && ispunct((unsigned char)last.back()))
            last.pop_back();
        (void)word;
        if (page == 2 && last == found.text && found.box.IsRectEmpty())
            found.box = CRect(l, t, r, b);
    }
    return found;
}

// Finds text with the find dialog, as a user types it and presses Find Next.
void FindWithDialog(const std::string& text)
{
    Command(ID_EDIT_FIND);
    HWND hDialog = ::FindWindowA(NULL, "Find");
    ASSERT_NE((HWND)NULL, hDialog);
    ::SetDlgItemTextA(hDialog, 0x480, text.c_str());
    ::SendMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   (LPARAM)::GetDlgItem(hDialog, IDOK));
    afxtest::PumpPending();
    if (::IsWindow(hDialog))
        ::SendMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       (LPARAM)::GetDlgItem(hDialog, IDCANCEL));
    afxtest::PumpPending();
}

std::string ClipboardText()
{
    std::string text;
    if (!::OpenClipboard(NULL))
        return text;
    HANDLE h = ::GetClipboardData(CF_TEXT);
    if (h != NULL)
    {
        text = (const char*)::GlobalLock(h);
        ::GlobalUnlock(h);
    }
    ::CloseClipboard();
    return text;
}

// A key as the message loop takes it: the application's accelerators
// first, then the window.
void KeyThroughLoop(UINT vk, BOOL bCtrl)
{
    BYTE state[256];
    ::GetKeyboardState(state);
    state[VK_CONTROL] = bCtrl ? 0x80 : 0;
    ::SetKeyboardState(state);
    HWND hView = ActiveView()->m_hWnd;
    ::PostMessageA(hView, WM_KEYDOWN, vk, 1);
    ::PostMessageA(hView, WM_KEYUP, vk, 0xC0000001);
    MSG msg;
    while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        if (!theApp.PreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    state[VK_CONTROL] = 0;
    ::SetKeyboardState(state);
}

// The mean grey of an area of the view as it shows now.
double BoxGrey(const CRect& area)
{
    std::unique_ptr<afxtest::Canvas> shot = Capture(ActiveView());
    double sum = 0;
    int n = 0;
    for (int y = std::max(0L, area.top); y < std::min((long)shot->cy, area.bottom); y++)
        for (int x = std::max(0L, area.left); x < std::min((long)shot->cx, area.right); x++)
        {
            COLORREF c = shot->At(x, y);
            sum += (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3.0;
            n++;
        }
    return n > 0 ? sum / n : -1;
}

TEST_F(Viewer, FindCopyCutUndoRedoAndSaveThenTheFileHoldsTheEdit)
{
    SampleWord word = WordOnlyOnPage2();
    ASSERT_FALSE(word.text.empty());
    ASSERT_FALSE(word.box.IsRectEmpty());
    std::wstring before = Words(SamplePath());
    CCodexView* pView = ActiveView();

    // Found on page 2 in lower case: the view turns there and selects it.
    FindWithDialog(Lower(word.text));
    EXPECT_EQ(2u, pView->GetPageNumber());
    ASSERT_NE(nullptr, Doc()->GetSelection());
    EXPECT_EQ(word.text, std::string(Doc()->GetSelection()->GetText()));

    // Copy: the word's text, a bitmap and a metafile of its area.
    ::OpenClipboard(NULL);
    ::EmptyClipboard();
    ::CloseClipboard();
    Command(ID_EDIT_COPY);
    EXPECT_EQ(word.text, ClipboardText());
    ASSERT_TRUE(::OpenClipboard(NULL));
    HANDLE hDIB = ::GetClipboardData(CF_DIB);
    ASSERT_NE((HANDLE)NULL, hDIB);
    BITMAPINFOHEADER* pHeader = (BITMAPINFOHEADER*)::GlobalLock(hDIB);
    EXPECT_EQ(40u, pHeader->biSize);
    EXPECT_EQ(BI_RGB, pHeader->biCompression);
    CRect rect = Doc()->GetSelection()->GetRect();
    EXPECT_EQ(rect.Width(), pHeader->biWidth);
    EXPECT_EQ(rect.Height(), pHeader->biHeight);
    EXPECT_GE(::GlobalSize(hDIB), 40u + pHeader->biSizeImage);
    ::GlobalUnlock(hDIB);
    // The same text as UTF-16, converted (not the ANSI bytes relabelled).
    HANDLE hUnicode = ::GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE((HANDLE)NULL, hUnicode);
    EXPECT_EQ(std::wstring(word.text.begin(), word.text.end()),
              std::wstring((const WCHAR*)::GlobalLock(hUnicode)));
    ::GlobalUnlock(hUnicode);
    ::CloseClipboard();
    EXPECT_FALSE(m_pDoc->IsModified());

    // Cut: the word's place on the view is filled.  Undo (Ctrl+Z, through
    // the accelerators as the message loop runs them) brings it back, redo
    // (Ctrl+Y) cuts it again.
    CRect onView(word.box.left * 96 / 1440, word.box.top * 96 / 1440, word.box.right * 96 / 1440,
                 word.box.bottom * 96 / 1440);
    onView.OffsetRect(-pView->GetScrollPosition());
    double shown = BoxGrey(onView);
    Command(ID_EDIT_CUT);
    EXPECT_TRUE(m_pDoc->IsModified());
    EXPECT_EQ(1, Doc()->GetUndoList().GetCount());
    double cut = BoxGrey(onView);
    EXPECT_GT(cut, shown + 20);
    struct Step
    {
        const char* what;
        UINT vk;
        int nUndo, nRedo;
        bool bCut;
    } steps[] = {
        {"undo", 'Z', 0, 1, false},
        {"redo", 'Y', 1, 0, true},
        {"redo with nothing to redo", 'Y', 1, 0, true},
        {"undo again", 'Z', 0, 1, false},
        {"redo again", 'Y', 1, 0, true},
    };
    for (const Step& step : steps)
    {
        KeyThroughLoop(step.vk, TRUE);
        EXPECT_EQ(step.nUndo, Doc()->GetUndoList().GetCount()) << step.what;
        EXPECT_EQ(step.nRedo, Doc()->GetRedoList().GetCount()) << step.what;
        EXPECT_NEAR(step.bCut ? cut : shown, BoxGrey(onView), 3.0) << step.what;
    }
    EXPECT_TRUE(m_pDoc->IsModified());

    Command(ID_FILE_SAVE);
    EXPECT_FALSE(m_pDoc->IsModified());
    EXPECT_EQ(0, Doc()->GetUndoList().GetCount());
    theApp.CloseAllDocuments(TRUE);
    afxtest::PumpPending();

    // The saved file: the word is gone from its text, and nothing else.
    std::wstring after = Words(m_path);
    std::wstring w(word.text.begin(), word.text.end());
    size_t at = before.find(w);
    ASSERT_NE(std::wstring::npos, at);
    auto count = [&](const std::wstring& text) {
        int n = 0;
        for (size_t i = text.find(w); i != std::wstring::npos; i = text.find(w, i + 1))
            n++;
        return n;
    };
    // Its first place on page 2 is gone with its separator; the rest stands.
    EXPECT_EQ(count(before) - 1, count(after));
    ASSERT_EQ(before.size() - w.size() - 1, after.size());
    EXPECT_EQ(before.substr(0, at), after.substr(0, at));
    EXPECT_EQ(before.substr(at + w.size() + 1), after.substr(at));
    // Pages 1 and 3 are as they were; page 2 changed inside the word's box
    // only.
    EXPECT_EQ(PageBits(SamplePath(), 1), PageBits(m_path, 1));
    EXPECT_EQ(PageBits(SamplePath(), 3), PageBits(m_path, 3));
    std::vector<BYTE> a = PageBits(SamplePath(), 2), b = PageBits(m_path, 2);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), sizeof(BITMAPINFOHEADER));
    const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)a.data();
    int dpi = (int)(h->biXPelsPerMeter * 0.0254 + 0.5);
    int stride = ((h->biWidth * h->biBitCount + 31) / 32) * 4;
    size_t bits = a.size() - (size_t)stride * (size_t)abs(h->biHeight);
    CRect box(word.box.left * dpi / 1440, word.box.top * dpi / 1440, word.box.right * dpi / 1440 + 1,
              word.box.bottom * dpi / 1440 + 1);
    // The page image is coded again when it is stored: outside the word's
    // box it differs by the coding's rounding only; inside, the word is gone
    // (the area is filled).
    int bpp = h->biBitCount / 8;
    ASSERT_GE(bpp, 1);
    double outside = 0, inside = 0;
    long nOutside = 0, nInside = 0;
    for (int y = 0; y < abs(h->biHeight); y += 2)
        for (int x = 0; x < h->biWidth; x += 2)
        {
            size_t i = bits + (size_t)y * stride + (size_t)x * bpp;
            int py = h->biHeight > 0 ? h->biHeight - 1 - y : y;
            int d = abs((int)a[i] - (int)b[i]);
            if (box.PtInRect(CPoint(x, py)))
                inside += d, nInside++;
            else
                outside += d, nOutside++;
        }
    ASSERT_GT(nInside, 0);
    EXPECT_LT(outside / nOutside, 2.0);
    EXPECT_GT(inside / nInside, 8.0);
}

TEST_F(Viewer, FindMatchesWordsAcrossLeavesByCaseAndWholeWord)
{
    std::vector<std::vector<std::string>> pages = SampleWords();
    ASSERT_FALSE(pages.empty());
    ASSERT_GE(pages[0].size(), 3u);
    const std::string a = pages[0][0], b = pages[0][1], c = pages[0][2];
    ASSERT_GE(c.size(), 4u);
    std::string upper = c;
    for (char& ch : upper)
        ch = (char)toupper((unsigned char)ch);
    ASSERT_NE(upper, c) << "the third word has lower-case letters";
    std::string prefix = c.substr(0, c.size() - 2);
    struct Case
    {
        std::string text;
        BOOL bMatchCase, bWholeWord, bFound;
    } cases[] = {
        {a + " " + b + " " + c, TRUE, TRUE, TRUE},
        {Lower(a) + " " + b + " " + upper, FALSE, FALSE, TRUE},   // every word ignores case
        {Lower(a) + " " + b + " " + upper, TRUE, FALSE, FALSE},
        {a + " " + b + " " + prefix, FALSE, FALSE, TRUE},         // a later word starts a leaf
        {a + " " + b + " " + prefix, FALSE, TRUE, FALSE},         // ... but is not the whole word
        {c.substr(1), FALSE, FALSE, TRUE},                        // the first word anywhere in a leaf
        {c.substr(1), FALSE, TRUE, FALSE},
        {a + " qqzx", FALSE, FALSE, FALSE},
    };
    CCodexView* pView = ActiveView();
    for (const Case& k : cases)
    {
        Doc()->SetSelection(NULL, NULL);
        CIDEGLeaf* pFirst = NULL;
        CIDEGLeaf* pLast = NULL;
        BOOL bFound = pView->FindWords(k.text.c_str(), k.bMatchCase, k.bWholeWord, TRUE, pFirst, pLast);
        EXPECT_EQ(k.bFound, bFound) << k.text << " case " << k.bMatchCase << " whole " << k.bWholeWord;
        if (bFound && k.text.find(' ') != std::string::npos)
        {
            EXPECT_STREQ(a.c_str(), ((CIDEGLeafText*)pFirst)->GetText()) << k.text;
            EXPECT_STREQ(c.c_str(), ((CIDEGLeafText*)pLast)->GetText()) << k.text;
        }
    }
}

// Whether a leaf of page n holds its screen bitmap in memory.
bool HoldsBitmap(CCodexDoc* pDoc, int n)
{
    CIDEGINodePage* pPage = pDoc->GetPage(n);
    if (pPage == NULL)
        return false;
    for (CIDEGLeaf* pLeaf = pPage->First(); pLeaf != NULL; pLeaf = pLeaf->Next())
    {
        if (pLeaf->IsKindOf(RUNTIME_CLASS(CIDEGLeafDIB)) && ((CIDEGLeafDIB*)pLeaf)->GetScreenDIB() != NULL)
            return true;
        if (pLeaf == pPage->Last())
            break;
    }
    return false;
}

TEST_F(Viewer, OnlyThePageInViewHoldsItsBitmapAndTurningBackShowsItAgain)
{
    // A 32-bit process cannot hold many pages of a long document: every
    // page but the one in view keeps its bitmap on disk only.
    // (Page 3 of the sample declares no image region, so it has no page
    // bitmap to show at all.)
    CCodexView* pView = ActiveView();
    const UINT pages[] = {2, 3, 1, 3, 2, 1};
    for (UINT n : pages)
    {
        ASSERT_TRUE(pView->MoveToPage(n));
        Capture(ActiveView());   // painted
        for (int k = 1; k <= 3; k++)
            EXPECT_EQ(k == (int)n && k != 3, HoldsBitmap(Doc(), k)) << "at page " << n << ", page " << k;
    }
    // Back on a page after the others: the page shows as the file holds it.
    for (int n = 2; n >= 1; n--)
    {
        ASSERT_TRUE(pView->MoveToPage(n));
        PageReference ref;
        ASSERT_TRUE(ref.Load(SamplePath(), n));
        std::unique_ptr<afxtest::Canvas> shot = Capture(ActiveView());
        CRect area(0, 0, std::min(shot->cx, (int)ref.size.cx), std::min(shot->cy, (int)ref.size.cy));
        EXPECT_LT(Difference(*shot, ref, area, 100), 6.0) << "page " << n;
    }
}

int s_nMenus;
LRESULT CALLBACK CountMenus(int nCode, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* p = (const CWPSTRUCT*)lParam;
    if (nCode >= 0 && (p->message == WM_INITMENUPOPUP || p->message == WM_ENTERMENULOOP))
        s_nMenus++;
    return ::CallNextHookEx(NULL, nCode, wParam, lParam);
}
void CALLBACK CloseMenus(HWND, UINT, UINT_PTR, DWORD)
{
    ::EndMenu();
}

TEST_F(Viewer, TheContextMenuOfEmptySpaceIsNone)
{
    // At 25 % the page leaves grey space beside it, where no node is.
    CCodexView* pView = ActiveView();
    Command(ID_ZOOM_25);
    CRect client;
    pView->GetClientRect(&client);
    CSize total = pView->GetTotalSize();
    ASSERT_LT(total.cx + 20, client.Width());
    s_nMenus = 0;
    HHOOK hHook = ::SetWindowsHookExA(WH_CALLWNDPROC, CountMenus, NULL, ::GetCurrentThreadId());
    // A menu that did open would be closed again rather than wait.
    UINT_PTR timer = ::SetTimer(NULL, 0, 200, CloseMenus);
    CPoint point(total.cx + 10, 10);
    pView->ClientToScreen(&point);
    pView->SendMessage(WM_CONTEXTMENU, (WPARAM)pView->m_hWnd, MAKELPARAM(point.x, point.y));
    ::KillTimer(NULL, timer);
    ::UnhookWindowsHookEx(hHook);
    EXPECT_EQ(0, s_nMenus);
    EXPECT_EQ(1u, pView->GetPageNumber());
    EXPECT_FALSE(m_pDoc->IsModified());
}

// A device context that prints into memory, as a printer's would.
class CPaperDC : public CDC
{
public:
    explicit CPaperDC(HDC hDC)
    {
        Attach(hDC);
        m_bPrinting = TRUE;
    }
    ~CPaperDC() { Detach(); }
};

TEST_F(Viewer, APageLargerThanThePaperPrintsShrunkAndCentred)
{
    // The paper: the screen's resolution and size, so that a page of the
    // sample at that resolution is taller than the paper.
    HDC hScreen = ::GetDC(NULL);
    int cx = ::GetDeviceCaps(hScreen, HORZRES), cy = ::GetDeviceCaps(hScreen, VERTRES);
    int dpi = ::GetDeviceCaps(hScreen, LOGPIXELSY);
    ::ReleaseDC(NULL, hScreen);
    PageReference ref;
    ASSERT_TRUE(ref.Load(SamplePath(), 1));
    ASSERT_EQ(96, dpi);
    ASSERT_GT(ref.size.cy, cy);

    afxtest::Canvas paper(cx, cy);
    CPaperDC dc(paper.dc.GetSafeHdc());
    CPrintInfo info;
    info.m_nCurPage = 1;
    info.m_rectDraw.SetRect(0, 0, cx, cy);
    CCodexView* pView = ActiveView();
    Command(ID_PAGE_NEXT);
    pView->OnBeginPrinting(&dc, &info);
    pView->OnPrepareDC(&dc, &info);
    pView->OnPrint(&dc, &info);
    pView->OnEndPrinting(&dc, &info);
    // Printing page 1 left the view where it was.
    EXPECT_EQ(2u, pView->GetPageNumber());

    double scale = std::min((double)cx / ref.size.cx, (double)cy / ref.size.cy);
    int w = (int)(ref.size.cx * scale), h = (int)(ref.size.cy * scale);
    CRect place((cx - w) / 2, (cy - h) / 2, (cx - w) / 2 + w, (cy - h) / 2 + h);
    // The paper is blank beside the page (to within a pixel's rounding),
    // and the page shows shrunk in its place.
    EXPECT_EQ(place.left * cy, paper.Count(CRect(0, 0, place.left, cy), RGB(255, 255, 255)));
    EXPECT_EQ((cx - place.right - 1) * cy, paper.Count(CRect(place.right + 1, 0, cx, cy), RGB(255, 255, 255)));
    // (Blank paper there differs by 20 and more.)
    EXPECT_LT(Difference(paper, ref, place, scale * 100, CPoint(-place.left, -place.top)), 10.0);

    // Printing with the print dialog's choices: the recognised text instead
    // of the page image, no annotations; the view keeps its own settings.
    const int nDisplay = pView->GetDisplay();
    const BOOL bShown = pView->GetShowAnnotations();
    delete info.m_pPD;
    CPrintDialogCustom* pChoices = new CPrintDialogCustom(FALSE, PD_NOSELECTION, pView);
    pChoices->m_nPrintWhat = CPrintDialogCustom::PrintText;
    pChoices->m_nAnnotations = 0;
    pChoices->m_nBackgroundAvailable = 0;
    info.m_pPD = pChoices;
    afxtest::Canvas text(cx, cy);
    CPaperDC textDC(text.dc.GetSafeHdc());
    pView->OnBeginPrinting(&textDC, &info);
    pView->OnPrepareDC(&textDC, &info);
    pView->OnPrint(&textDC, &info);
    pView->OnEndPrinting(&textDC, &info);
    EXPECT_GT(Difference(text, ref, place, scale * 100, CPoint(-place.left, -place.top)), 20.0);
    EXPECT_EQ(nDisplay, pView->GetDisplay());
    EXPECT_EQ(bShown, pView->GetShowAnnotations());
    EXPECT_EQ(2u, pView->GetPageNumber());
}

TEST(ViewerPrintFit, PagesAreShrunkToThePaperNeverEnlargedAndCentred)
{
    struct Case
    {
        int w, h, cx, cy;
        CRect place;
    } cases[] = {
        {400, 600, 1000, 1000, CRect(300, 200, 700, 800)},      // smaller: full size
        {2000, 1000, 1000, 1000, CRect(0, 250, 1000, 750)},     // wider: half size
        {2550, 3300, 2400, 3150, CRect(0, 22, 2400, 3127)},     // a little larger
        {1000, 1000, 1000, 1000, CRect(0, 0, 1000, 1000)},
        {0, 100, 1000, 1000, CRect(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.place, CCodexView::FitPrintedPage(c.w, c.h, c.cx, c.cy))
            << c.w << "x" << c.h << " on " << c.cx << "x" << c.cy;
}

// An edit to save: the first word of page 1 found and cut.
void CutAWord(CCodexDoc* pDoc)
{
    FindWithDialog("Page");
    ASSERT_NE(nullptr, pDoc->GetSelection());
    Command(ID_EDIT_CUT);
    ASSERT_TRUE(pDoc->IsModified());
}

TEST_F(Viewer, SavingAReadOnlyFileIsRefusedBeforeAnythingIsCommitted)
{
    CutAWord(Doc());
    ASSERT_TRUE(::SetFileAttributesA(m_path.c_str(), FILE_ATTRIBUTE_READONLY));
    {
        // The framework offers Save As for a read-only file; choosing the
        // same name again (and replacing it) reaches the document's refusal.
        CMessageBoxProbe probe(IDOK);
        Command(ID_FILE_SAVE);
        ASSERT_FALSE(probe.Seen().empty());
        EXPECT_EQ("Save As", probe.Seen().front().caption);
        EXPECT_NE(std::string::npos, probe.Seen().back().text.find("read-only"));
        EXPECT_NE(std::string::npos, probe.Seen().back().text.find("viewer.quire"));
    }
    EXPECT_TRUE(m_pDoc->IsModified());
    EXPECT_EQ(1, Doc()->GetUndoList().GetCount());   // nothing was committed
    m_pDoc->SetModifiedFlag(FALSE);
    theApp.CloseAllDocuments(TRUE);
    afxtest::PumpPending();
    ::SetFileAttributesA(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(ReadAll(SamplePath()) == ReadAll(m_path));
}

TEST(ViewerSave, AFailedWriteSaysSoAndLeavesTheFileAsItWas)
{
    // The document lives in a folder that goes away while it is open (a
    // network path lost, a removable disk taken out): the save cannot write.
    char dir[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, dir);
    std::string held = std::string(dir) + "\\held", moved = std::string(dir) + "\\moved";
    ::CreateDirectoryA(held.c_str(), NULL);
    std::string path = held + "\\lost.quire";
    ASSERT_TRUE(::CopyFileA(SamplePath().c_str(), path.c_str(), FALSE));
    const std::string bytes = ReadAll(path);
    ASSERT_FALSE(bytes.empty());
    CCodexDoc* pDoc = (CCodexDoc*)theApp.OpenDocumentFile(path.c_str());
    ASSERT_NE(nullptr, pDoc);
    afxtest::PumpPending();
    CutAWord(pDoc);
    ASSERT_TRUE(::MoveFileA(held.c_str(), moved.c_str()));
    {
        CMessageBoxProbe probe(IDOK);
        Command(ID_FILE_SAVE);
        ASSERT_EQ(1u, probe.Seen().size());
        EXPECT_NE(std::string::npos, probe.Seen()[0].text.find("save"));
    }
    EXPECT_TRUE(pDoc->IsModified());
    ASSERT_TRUE(::MoveFileA(moved.c_str(), held.c_str()));
    // The document could not hold its file again while it was away, so the
    // file reads as it was.
    EXPECT_TRUE(bytes == ReadAll(path));
    // Nothing is left beside it.
    WIN32_FIND_DATAA found;
    int nFiles = 0;
    HANDLE hFind = ::FindFirstFileA((held + "\\*").c_str(), &found);
    if (hFind != INVALID_HANDLE_VALUE)
    {
        do
            nFiles += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        while (::FindNextFileA(hFind, &found));
        ::FindClose(hFind);
    }
    EXPECT_EQ(1, nFiles);
    // Once the folder is back, the same document saves.
    Command(ID_FILE_SAVE);
    EXPECT_FALSE(pDoc->IsModified());
    theApp.CloseAllDocuments(TRUE);
    afxtest::PumpPending();
    std::string saved = ReadAll(path);
    EXPECT_FALSE(saved.empty());
    EXPECT_TRUE(bytes != saved);
    ASSERT_EQ(0u, Load(path.c_str()));
    long nPages = 0;
    GetNumPages(&nPages);
    EXPECT_EQ(3, nPages);
    Close();
}
