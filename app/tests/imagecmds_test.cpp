// The page-image commands, the word editor and the lenses as a user drives
// them in the running viewer: commands sent to the live frame, clicks and
// keys through the program's own message filter, the preview dialog
// answered by a hook.  What they did is read back from the document (its
// layers, regions, words and undo records), from the view's and the lenses'
// pixels, and from the saved file decoded again by the document library.
#include "viewer_harness.h"

#include <ClassBroker.h>
#include <CodexView.h>
#include <Engine.h>
#include <Frames.h>
#include <ImageCommands.h>
#include <ToolManagers.h>
#include <Lens.h>
#include <Quire.h>
#include <DIB.h>
#include <QuirePreview.h>
#include <ViewerRes.h>
#include <ImageCmdsRes.h>

#include <gtest/gtest.h>

#include <commctrl.h>
#include <functional>
#include <math.h>
#include <string>

namespace
{

using namespace viewertest;

class CImageCommandsApp : public CTestViewerApp
{
public:
    BOOL OnStarted() override
    {
        // The program catalogues the plug-ins beside it; the test program
        // lives apart from them, so the managers under test are catalogued
        // from the class library it runs with, as the program would.
        char path[MAX_PATH] = "";
        ::GetModuleFileNameA(::GetModuleHandleA("QuireClassLib.qxm"), path, MAX_PATH);
        CClassBroker::AddClassInfo("CDImageMan", RUNTIME_CLASS(CDImageMan), path, TRUE);
        CClassBroker::AddClassInfo("CLensMan", RUNTIME_CLASS(CLensMan), path, TRUE);
        CClassBroker::AddClassInfo("CEditOCRMan", RUNTIME_CLASS(CEditOCRMan), path, TRUE);
        CClassBroker::AddClassInfo("CSelectionMan", RUNTIME_CLASS(CSelectionMan), path, TRUE);
        return TRUE;
    }
};

CImageCommandsApp theApp;

// A message as the program's loop takes it: its filters first (the views
// turn mouse and keys into document events there), then the window.
void Deliver(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, CPoint screen)
{
    MSG msg = {hWnd, message, wParam, lParam, ::GetTickCount(), screen};
    if (!theApp.PreTranslateMessage(&msg))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    afxtest::PumpPending();
}

void SetKeys(BOOL bShift, BOOL bCtrl)
{
    BYTE state[256];
    ::GetKeyboardState(state);
    state[VK_SHIFT] = bShift ? 0x80 : 0;
    state[VK_CONTROL] = bCtrl ? 0x80 : 0;
    ::SetKeyboardState(state);
}

// A key pressed into a window (the word editor), Shift or Ctrl held or not.
void Key(HWND hWnd, UINT vk, BOOL bShift = FALSE, BOOL bCtrl = FALSE)
{
    SetKeys(bShift, bCtrl);
    Deliver(hWnd, WM_KEYDOWN, vk, 1, CPoint(0, 0));
    Deliver(hWnd, WM_KEYUP, vk, 0xC0000001, CPoint(0, 0));
    SetKeys(FALSE, FALSE);
}

// A left click at a client point of a view.
void Click(CWnd* pView, CPoint client, WPARAM keys = 0)
{
    CPoint screen = client;
    pView->ClientToScreen(&screen);
    LPARAM at = MAKELPARAM(client.x, client.y);
    Deliver(pView->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON | keys, at, screen);
    Deliver(pView->m_hWnd, WM_LBUTTONUP, keys, at, screen);
}

int Grey(COLORREF c)
{
    return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
}

// Page n of a file decoded at the screen's resolution, and its mean grey.
struct PageImage : PageReference
{
    double Mean() const
    {
        double sum = 0;
        for (int y = 0; y < size.cy; y += 4)
            for (int x = 0; x < size.cx; x += 4)
                sum += Grey(image->At(x, y));
        return sum / ((size.cy + 3) / 4) / ((size.cx + 3) / 4);
    }
};

// Where a pixel of the turned or mirrored image comes from in the original
// of w x h.
typedef std::function<CPoint(int x, int y, int w, int h)> Source;

// Mean absolute difference of the grey levels over blocks of 8 x 8 pixels
// of an area of a picture and the original at the places the mapping gives.
double Difference(afxtest::Canvas& shot, PageImage& ref, CRect area, const Source& source)
{
    const int B = 8;
    double sum = 0;
    int n = 0;
    for (int y0 = area.top; y0 + B <= area.bottom; y0 += B)
        for (int x0 = area.left; x0 + B <= area.right; x0 += B)
        {
            double a = 0, b = 0;
            for (int y = y0; y < y0 + B; y++)
                for (int x = x0; x < x0 + B; x++)
                {
                    a += Grey(shot.At(x, y));
                    CPoint p = source(x, y, ref.size.cx, ref.size.cy);
                    b += Grey(ref.image->At(p.x, p.y));
                }
            sum += fabs(a - b) / (B * B);
            n++;
        }
    return n > 0 ? sum / n : 255;
}

const Source kSame = [](int x, int y, int, int) { return CPoint(x, y); };

// What a command's update handler says: enabled and checked.
struct CommandState
{
    BOOL bEnabled = FALSE;
    int nCheck = -1;
    BOOL bHandled = FALSE;
};

class CProbeCmdUI : public CCmdUI
{
public:
    CommandState state;
    void Enable(BOOL bOn) override
    {
        state.bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int nCheck) override { state.nCheck = nCheck; }
};

CommandState StateOf(CCodexDoc* pDoc, UINT nID)
{
    CProbeCmdUI ui;
    ui.m_nID = nID;
    ui.state.bHandled = pDoc->OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &ui, NULL);
    return ui.state;
}

int CountOf(CLayer* pLayer, CRuntimeClass* pClass)
{
    int n = 0;
    CListBehavior* pList = pLayer->GetBehaviors();
    for (POSITION pos = pList->GetHeadPosition(); pos != NULL;)
        if (pList->GetNext(pos)->IsKindOf(pClass))
            n++;
    return n;
}

// The text leaves of a page in document order.
std::vector<CIDEGLeafText*> Words(CIDEGINodePage* pPage)
{
    std::vector<CIDEGLeafText*> words;
    CIDEGLeaf* pLast = pPage->Last();
    for (CIDEGLeaf* pLeaf = pPage->First(); pLeaf != NULL; pLeaf = pLeaf->Next())
    {
        if (pLeaf->IsKindOf(RUNTIME_CLASS(CIDEGLeafText)))
            words.push_back((CIDEGLeafText*)pLeaf);
        if (pLeaf == pLast)
            break;
    }
    return words;
}

class PageCommands : public SampleDocument
{
protected:
    PageCommands() : SampleDocument("imagecmds.quire") {}
    void SetUp() override
    {
        SampleDocument::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_original.Load(SamplePath(), 1));
    }
    CLayer* Personal() { return m_pDoc->GetLayer("PERSONAL"); }
    void Save()
    {
        ASSERT_TRUE(m_pDoc->OnSaveDocument(m_path.c_str()));
        m_pDoc->SetModifiedFlag(FALSE);
        afxtest::PumpPending();
    }
    // The saved file is read once the document let it go.
    void CloseDocument()
    {
        theApp.CloseAllDocuments(TRUE);
        afxtest::PumpPending();
        m_pDoc = NULL;
    }
    // The part of the view the page covers.
    CRect PageArea(afxtest::Canvas& shot)
    {
        CSize total = ActiveView()->GetTotalSize();
        return CRect(0, 0, std::min(shot.cx, (int)total.cx), std::min(shot.cy, (int)total.cy));
    }

    PageImage m_original;
};

} // namespace

TEST_F(PageCommands, TurnsAndFlipsShowAtOnceAndGoIntoTheSavedPage)
{
    struct Case
    {
        const char* what;
        UINT nCommand;
        Source source;
    } cases[] = {
        {"rotate right", ID_IMAGE_ROTATE_RIGHT,
         [](int x, int y, int, int h) { return CPoint(y, h - 1 - x); }},
        {"rotate left", ID_IMAGE_ROTATE_LEFT,
         [](int x, int y, int w, int) { return CPoint(w - 1 - y, x); }},
        {"flip horizontally", ID_IMAGE_FLIP_HORZ,
         [](int x, int y, int w, int) { return CPoint(w - 1 - x, y); }},
        {"flip vertically", ID_IMAGE_FLIP_VERT,
         [](int x, int y, int, int h) { return CPoint(x, h - 1 - y); }},
    };
    CCodexView* pView = ActiveView();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Command(c.nCommand);
        EXPECT_TRUE(m_pDoc->IsModified());
        EXPECT_EQ(1, CountOf(Personal(), RUNTIME_CLASS(CXFormRegion)));
        std::unique_ptr<afxtest::Canvas> shot = Capture(pView);
        CRect area = PageArea(*shot);
        EXPECT_LT(Difference(*shot, m_original, area, c.source), 8.0);
        EXPECT_GT(Difference(*shot, m_original, area, kSame), 8.0);
        // Turned back by hand: the region goes, the page is as it was.
        CXFormRegion* pRegion = (CXFormRegion*)Personal()->GetBehaviors()->GetTail();
        pRegion->Remove();
        delete pRegion;
        m_pDoc->GetPage()->MarkDirtyDown();
        m_pDoc->Format(0);
        m_pDoc->SetModifiedFlag(FALSE);
    }

    // Two turns to the left: two regions, no undo record; saving turns the
    // stored page half round and takes the regions away.
    Command(ID_IMAGE_ROTATE_LEFT);
    Command(ID_IMAGE_ROTATE_LEFT);
    EXPECT_EQ(2, CountOf(Personal(), RUNTIME_CLASS(CXFormRegion)));
    EXPECT_TRUE(m_pDoc->GetUndoList().IsEmpty());
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(2, CountOf(Personal(), RUNTIME_CLASS(CXFormRegion)));
    Save();
    EXPECT_EQ(0, CountOf(Personal(), RUNTIME_CLASS(CXFormRegion)));
    PageImage saved;
    CloseDocument();
    ASSERT_TRUE(saved.Load(m_path, 1));
    ASSERT_EQ(m_original.size, saved.size);
    CRect all(0, 0, saved.size.cx, saved.size.cy);
    auto halfTurn = [](int x, int y, int w, int h) { return CPoint(w - 1 - x, h - 1 - y); };
    EXPECT_LT(Difference(*saved.image, m_original, all, halfTurn), 4.0);
    EXPECT_GT(Difference(*saved.image, m_original, all, kSame), 8.0);
}

TEST_F(PageCommands, BrightnessFromThePreviewIsShownThenStoredBySaving)
{
    CCodexView* pView = ActiveView();
    std::unique_ptr<afxtest::Canvas> before = Capture(pView);
    CRect area = PageArea(*before);
    QuirePreviewClearLog();

    // Cancelled: nothing changes.
    {
        afxtest::AutoPress press(IDCANCEL);
        Command(ID_IMAGE_BRIGHTNESS);
        EXPECT_EQ(1, press.Count());
    }
    EXPECT_EQ(0, CountOf(Personal(), RUNTIME_CLASS(CColorRegion)));
    EXPECT_FALSE(m_pDoc->IsModified());

    // Accepted at +60: a region holds the value and the view shows it.
    {
        afxtest::AutoPress press([](HWND hDlg) {
            HWND slider = ::GetDlgItem(hDlg, IDC_PREVIEW_SLIDER);
            ::SendMessageA(slider, TBM_SETPOS, TRUE, 60);
            ::SendMessageA(hDlg, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), (LPARAM)slider);
            afxtest::AutoPress::Press(hDlg, IDOK);
        });
        Command(ID_IMAGE_BRIGHTNESS);
        ASSERT_EQ(1, press.Count());
    }
    std::string log = QuirePreviewLog();
    EXPECT_NE(std::string::npos, log.find("Show 40300 3 ")) << log;
    EXPECT_NE(std::string::npos, log.find("\"Brightness\" -> 60")) << log;
    ASSERT_EQ(1, CountOf(Personal(), RUNTIME_CLASS(CColorRegion)));
    CColorRegion* pRegion = (CColorRegion*)Personal()->GetBehaviors()->GetTail();
    EXPECT_EQ(GOP_BRIGHTNESS, pRegion->GetOperation());
    EXPECT_EQ(60, pRegion->GetValue());
    EXPECT_EQ(m_pDoc->GetPage(), pRegion->GetNode());
    EXPECT_TRUE(m_pDoc->IsModified());
    std::unique_ptr<afxtest::Canvas> after = Capture(pView);
    EXPECT_GT(Difference(*after, m_original, area, kSame), 8.0);
    double gain = 0;
    for (int y = 8; y < area.bottom; y += 16)
        for (int x = 8; x < area.right; x += 16)
            gain += Grey(after->At(x, y)) - Grey(before->At(x, y));
    EXPECT_GT(gain, 0);

    // The pass leaves the context's operations as they were: a second
    // format shows the same brightness, not twice as much.
    m_pDoc->GetPage()->MarkDirtyDown();
    m_pDoc->Format(0);
    std::unique_ptr<afxtest::Canvas> again = Capture(pView);
    double change = 0;
    for (int y = 8; y < area.bottom; y += 16)
        for (int x = 8; x < area.right; x += 16)
            change += abs(Grey(again->At(x, y)) - Grey(after->At(x, y)));
    EXPECT_EQ(0, change);

    Save();
    EXPECT_EQ(0, CountOf(Personal(), RUNTIME_CLASS(CColorRegion)));
    PageImage saved;
    CloseDocument();
    ASSERT_TRUE(saved.Load(m_path, 1));
    EXPECT_GT(saved.Mean(), m_original.Mean() + 10);
}

TEST_F(PageCommands, BackgroundCommandFollowsThePagesOption)
{
    CDImageMan* pManager = NULL;
    CListBehavior* pSystem = m_pDoc->GetLayer("SYSTEM")->GetBehaviors();
    for (POSITION pos = pSystem->GetHeadPosition(); pos != NULL;)
    {
        CBehavior* p = pSystem->GetNext(pos);
        if (p->IsKindOf(RUNTIME_CLASS(CDImageMan)))
            pManager = (CDImageMan*)p;
    }
    ASSERT_NE(nullptr, pManager);
    int nOption = pManager->GetBkGrndSetting();
    CommandState state = StateOf(m_pDoc, ID_IMAGE_BKGRND_REMOVE);
    ASSERT_TRUE(state.bHandled);
    if (nOption == 3)
    {
        // No tone table: nothing to remove, and the command does nothing.
        EXPECT_FALSE(state.bEnabled);
        Command(ID_IMAGE_BKGRND_REMOVE);
        EXPECT_FALSE(m_pDoc->IsModified());
        return;
    }
    // Shown with its background (1) the command is checked; each use
    // switches between 1 and 0.
    for (int i = 0; i < 3; i++)
    {
        state = StateOf(m_pDoc, ID_IMAGE_BKGRND_REMOVE);
        EXPECT_TRUE(state.bEnabled);
        EXPECT_EQ(nOption == 1 ? 1 : 0, state.nCheck);
        Command(ID_IMAGE_BKGRND_REMOVE);
        int nNext = pManager->GetBkGrndSetting();
        EXPECT_EQ(nOption == 1 ? 0 : 1, nNext);
        EXPECT_TRUE(m_pDoc->IsModified());
        nOption = nNext;
    }
}

class WordEditor : public PageCommands
{
protected:
    void SetUp() override
    {
        PageCommands::SetUp();
        Command(ID_VIEW_TEXT);
        m_words = Words(m_pDoc->GetPage());
        ASSERT_GT(m_words.size(), 4u);
    }
    CEditOCRMan* Manager() { return (CEditOCRMan*)m_pDoc->GetEditOCRManager(); }
    CEdit* Editor()
    {
        CEditOCR* pEditor = Manager() != NULL ? Manager()->GetEditor() : NULL;
        return pEditor != NULL ? pEditor->GetEdit() : NULL;
    }
    // The caret on a word, then a click on it: the user's second click.
    void ClickWordWithCaret(CIDEGLeafText* pWord, WPARAM keys = 0)
    {
        m_pDoc->SetCaret(new CMark(pWord, 0));
        CCodexView* pView = ActiveView();
        Click(pView, pWord->GetBoundingBox().CenterPoint() - pView->GetScrollPosition(), keys);
    }
    std::vector<CIDEGLeafText*> m_words;
};

TEST_F(WordEditor, OpensOnlyOnTheCaretsWordInTextDisplayWithoutShift)
{
    CIDEGLeafText* pWord = m_words[2];
    struct Case
    {
        const char* what;
        BOOL bCaret;
        WPARAM keys;
        UINT nDisplay;   // command
        BOOL bOpens;
    } cases[] = {
        {"without the caret on it", FALSE, 0, ID_VIEW_TEXT, FALSE},
        {"with Shift", TRUE, MK_SHIFT, ID_VIEW_TEXT, FALSE},
        {"in image display", TRUE, 0, ID_VIEW_IMAGE, FALSE},
        {"caret, text display, no Shift", TRUE, 0, ID_VIEW_TEXT, TRUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Command(c.nDisplay);
        if (c.bCaret)
            ClickWordWithCaret(pWord, c.keys);
        else
        {
            m_pDoc->SetCaret(NULL);
            Click(ActiveView(), pWord->GetBoundingBox().CenterPoint() - ActiveView()->GetScrollPosition());
        }
        ASSERT_EQ(c.bOpens, Editor() != NULL);
        if (!c.bOpens)
            continue;
        EXPECT_EQ(pWord, Manager()->GetEditor()->GetLeaf());
        EXPECT_EQ(nullptr, m_pDoc->GetCaret());
        EXPECT_EQ(pWord->GetText(), afxtest::TextOf(Editor()->m_hWnd));
        EXPECT_TRUE(Editor()->IsWindowVisible());
        // Over the word, in the view.
        CRect edit;
        Editor()->GetWindowRect(&edit);
        ActiveView()->ScreenToClient(&edit);
        CRect word = pWord->GetBoundingBox();
        word.OffsetRect(-ActiveView()->GetScrollPosition());
        EXPECT_EQ(word.TopLeft(), edit.TopLeft());
        EXPECT_EQ(word.Width() + 6, edit.Width());
    }
    // Switching to the image closes it without a change.
    Command(ID_VIEW_IMAGE);
    EXPECT_EQ(nullptr, Editor());
    EXPECT_TRUE(m_pDoc->GetUndoList().IsEmpty());
}

// As a user does it: a click on a word puts the caret on it, a second click
// on that word opens the editor; a click on another word moves the caret.
TEST_F(WordEditor, AClickPutsTheCaretOnAWordAndASecondOpensTheEditor)
{
    Command(ID_VIEW_TEXT);
    m_pDoc->SetCaret(NULL);
    CCodexView* pView = ActiveView();
    auto clickOn = [&](CIDEGLeafText* pWord) {
        Click(pView, pWord->GetBoundingBox().CenterPoint() - pView->GetScrollPosition());
    };
    clickOn(m_words[2]);
    ASSERT_NE(nullptr, m_pDoc->GetCaret());
    EXPECT_EQ(m_words[2], m_pDoc->GetCaret()->GetNode());
    EXPECT_EQ(nullptr, Editor());
    clickOn(m_words[1]);
    ASSERT_NE(nullptr, m_pDoc->GetCaret());
    EXPECT_EQ(m_words[1], m_pDoc->GetCaret()->GetNode());
    EXPECT_EQ(nullptr, Editor());
    clickOn(m_words[1]);
    ASSERT_NE(nullptr, Editor());
    EXPECT_EQ(m_words[1], Manager()->GetEditor()->GetLeaf());
    Key(Editor()->m_hWnd, VK_ESCAPE);
    EXPECT_EQ(nullptr, Editor());
}

TEST_F(WordEditor, KeysCommitMoveAndDiscardAndUndoBringsTheWordBack)
{
    std::string first = m_words[1]->GetText(), second = m_words[2]->GetText();
    ClickWordWithCaret(m_words[1]);
    ASSERT_NE(nullptr, Editor());

    // Typed and Tab: committed with an undo record, the editor on the next word.
    Editor()->SetWindowText("mended");
    Editor()->SetModify(TRUE);
    Key(Editor()->m_hWnd, VK_TAB);
    EXPECT_STREQ("mended", m_words[1]->GetText());
    EXPECT_EQ(1, m_pDoc->GetUndoList().GetCount());
    EXPECT_TRUE(m_pDoc->IsModified());
    ASSERT_NE(nullptr, Editor());
    EXPECT_EQ(m_words[2], Manager()->GetEditor()->GetLeaf());

    // Shift+Tab with nothing typed: back to the word before, no record.
    Key(Editor()->m_hWnd, VK_TAB, TRUE);
    ASSERT_NE(nullptr, Editor());
    EXPECT_EQ(m_words[1], Manager()->GetEditor()->GetLeaf());
    EXPECT_EQ(1, m_pDoc->GetUndoList().GetCount());

    // Escape throws the typing away.
    Editor()->SetWindowText("thrown");
    Editor()->SetModify(TRUE);
    Key(Editor()->m_hWnd, VK_ESCAPE);
    EXPECT_EQ(nullptr, Editor());
    EXPECT_STREQ("mended", m_words[1]->GetText());

    // Enter commits and closes.
    ClickWordWithCaret(m_words[2]);
    ASSERT_NE(nullptr, Editor());
    Editor()->SetWindowText("fixed");
    Editor()->SetModify(TRUE);
    Key(Editor()->m_hWnd, VK_RETURN);
    EXPECT_EQ(nullptr, Editor());
    EXPECT_STREQ("fixed", m_words[2]->GetText());
    EXPECT_EQ(2, m_pDoc->GetUndoList().GetCount());

    // Undo, newest first.
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(second, m_words[2]->GetText());
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(first, m_words[1]->GetText());

    // A click into empty space commits a pending correction.
    Command(ID_ZOOM_50);
    ClickWordWithCaret(m_words[3]);
    ASSERT_NE(nullptr, Editor());
    Editor()->SetWindowText("spaced");
    Editor()->SetModify(TRUE);
    CSize total = ActiveView()->GetTotalSize();
    CRect client;
    ActiveView()->GetClientRect(&client);
    ASSERT_LT(total.cx, client.Width()) << "the view shows room beside the page";
    Click(ActiveView(), CPoint(client.right - 3, 3));
    EXPECT_EQ(nullptr, Editor());
    EXPECT_STREQ("spaced", m_words[3]->GetText());
}

class Lenses : public PageCommands
{
protected:
    CWnd* Lens() { return ActiveView()->GetLensWindow(); }
    CLensView* LensViewOf(CWnd* pFrame)
    {
        CWnd* pView = pFrame->GetDlgItem(AFX_IDW_PANE_FIRST);
        return pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CLensView)) ? (CLensView*)pView : NULL;
    }
    CString Caption(UINT nID)
    {
        CCodexResourceSwitch resources(RUNTIME_CLASS(CLensMan));
        CString s;
        s.LoadString(nID);
        return s;
    }
};

TEST_F(Lenses, TheImageLensShowsTheTextUnderItAndOneLensReplacesTheOther)
{
    CCodexView* pView = ActiveView();
    Command(ID_LENS_IMAGE_ANALYSIS);
    CWnd* pLens = Lens();
    ASSERT_NE(nullptr, pLens);
    ASSERT_TRUE(pLens->IsKindOf(RUNTIME_CLASS(CLensWnd)));
    EXPECT_EQ(Caption(IDS_IMAGE_LENS_CAPTION), CString(afxtest::TextOf(pLens->m_hWnd).c_str()));
    EXPECT_EQ(1, StateOf(m_pDoc, ID_LENS_IMAGE_ANALYSIS).nCheck);
    EXPECT_EQ(0, StateOf(m_pDoc, ID_LENS_OCR_CORRECTION).nCheck);
    // The document's view stays the main view.
    EXPECT_EQ(pView, m_pDoc->GetView());

    // Over a word: the lens draws the recognised text there, the view the
    // image, at the same zoom.
    Command(ID_ZOOM_150);
    CIDEGLeafText* pWord = Words(m_pDoc->GetPage())[0];
    CRect word = pWord->GetBoundingBox();
    pLens->SetWindowPos(NULL, word.left - 20 - pView->GetScrollPosition().x,
                        word.top - 40 - pView->GetScrollPosition().y, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER);
    afxtest::PumpPending();
    CLensView* pLensView = LensViewOf(pLens);
    ASSERT_NE(nullptr, pLensView);
    EXPECT_EQ(0, pLensView->GetLensKind());
    CPoint topLeft = pLensView->GetTopLeft();
    CPoint origin(0, 0);
    pLensView->ClientToScreen(&origin);
    pView->ScreenToClient(&origin);
    EXPECT_EQ(origin + pView->GetScrollPosition(), topLeft);
    std::unique_ptr<afxtest::Canvas> lens = Capture(pLensView);
    EXPECT_EQ(-2, pLensView->GetDisplay());
    EXPECT_EQ(CSize(150, 150), pLensView->GetZoom());
    // Not the image the main view shows at that spot, but the word as the
    // text display draws it there (the view captured without the lens).
    auto spot = [&](afxtest::Canvas& view) {
        CPoint at = topLeft - pView->GetScrollPosition();
        double diff = 0;
        for (int y = 0; y < lens->cy; y++)
            for (int x = 0; x < lens->cx; x++)
                diff += abs(Grey(lens->At(x, y)) - Grey(view.At(at.x + x, at.y + y)));
        return diff / (lens->cx * lens->cy);
    };
    pLens->ShowWindow(SW_HIDE);
    std::unique_ptr<afxtest::Canvas> image = Capture(pView);
    EXPECT_GT(spot(*image), 8.0) << "the lens does not show the image";
    Command(ID_VIEW_TEXT);
    std::unique_ptr<afxtest::Canvas> text = Capture(pView);
    EXPECT_LT(spot(*text), 3.0) << "the lens shows the text display of its spot";
    Command(ID_VIEW_IMAGE);
    pLens->ShowWindow(SW_SHOW);
    int dark = 0;
    for (int y = 0; y < lens->cy; y++)
        for (int x = 0; x < lens->cx; x++)
            dark += Grey(lens->At(x, y)) < 100;
    EXPECT_GT(dark, 10) << "the word is drawn";

    // The OCR lens closes the image lens.
    Command(ID_LENS_OCR_CORRECTION);
    CWnd* pOcr = Lens();
    ASSERT_NE(nullptr, pOcr);
    EXPECT_TRUE(pOcr->IsKindOf(RUNTIME_CLASS(CLensWndTriFrame)));
    EXPECT_FALSE(::IsWindow(pLens->GetSafeHwnd()) && pLens == Lens());
    EXPECT_EQ(1, StateOf(m_pDoc, ID_LENS_OCR_CORRECTION).nCheck);
    EXPECT_EQ(0, StateOf(m_pDoc, ID_LENS_IMAGE_ANALYSIS).nCheck);
    // Closing it leaves the view without a lens and the document open.
    pOcr->SendMessage(WM_CLOSE);
    afxtest::PumpPending();
    EXPECT_EQ(nullptr, Lens());
    EXPECT_EQ(pView, ActiveView());
}

TEST_F(Lenses, ALensStaysInsideTheView)
{
    CCodexView* pView = ActiveView();
    Command(ID_LENS_IMAGE_ANALYSIS);
    CWnd* pLens = Lens();
    ASSERT_NE(nullptr, pLens);
    CRect client;
    pView->GetClientRect(&client);
    auto placed = [&]() {
        CRect r;
        pLens->GetWindowRect(&r);
        pView->ScreenToClient(&r);
        return r;
    };
    // Dragged partly out at the bottom right: shifted back in.
    pLens->SetWindowPos(NULL, client.right - 50, client.bottom - 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CRect r = placed();
    EXPECT_EQ(client.right, r.right);
    EXPECT_EQ(client.bottom, r.bottom);
    // Out at the top left likewise.
    pLens->SetWindowPos(NULL, -40, -70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    r = placed();
    EXPECT_EQ(CPoint(0, 0), r.TopLeft());
    // Larger than the view: as large as the view.
    pLens->SetWindowPos(NULL, 10, 10, client.Width() + 300, client.Height() + 200, SWP_NOZORDER);
    r = placed();
    EXPECT_EQ(client, r);
}

TEST_F(Lenses, TheOcrLensPanesShowOneSpotAndTheLowerPaneCorrectsTheWord)
{
    CCodexView* pView = ActiveView();
    Command(ID_LENS_OCR_CORRECTION);
    CLensWndTriFrame* pLens = (CLensWndTriFrame*)Lens();
    ASSERT_NE(nullptr, pLens);
    ASSERT_TRUE(pLens->IsKindOf(RUNTIME_CLASS(CLensWndTriFrame)));
    CLensView* pUpper = LensViewOf(pLens->GetUpperPane());
    CLensView* pLower = LensViewOf(pLens->GetLowerPane());
    ASSERT_NE(nullptr, pUpper);
    ASSERT_NE(nullptr, pLower);
    EXPECT_EQ(2, pUpper->GetLensKind());
    EXPECT_EQ(1, pLower->GetLensKind());

    // Display of each pane for both modes of the main view.
    struct Case
    {
        UINT nCommand;
        int nUpper, nLower;
    } cases[] = {{ID_VIEW_IMAGE, 1, 2}, {ID_VIEW_TEXT, 2, 1}};
    for (const Case& c : cases)
    {
        Command(c.nCommand);
        Capture(pUpper);
        Capture(pLower);
        EXPECT_EQ(c.nUpper, pUpper->GetDisplay()) << c.nCommand;
        EXPECT_EQ(c.nLower, pLower->GetDisplay()) << c.nCommand;
    }
    Command(ID_VIEW_IMAGE);

    // Over a word: the same client point of both panes is the same page point.
    CIDEGLeafText* pWord = Words(m_pDoc->GetPage())[1];
    CRect word = pWord->GetBoundingBox();
    CRect upperClient;
    pUpper->GetClientRect(&upperClient);
    CPoint upperAt = pUpper->GetTopLeft();
    CPoint shift = word.CenterPoint() - (upperAt + CSize(upperClient.Width() / 2, upperClient.Height() / 2));
    CRect frame;
    pLens->GetWindowRect(&frame);
    pView->ScreenToClient(&frame);
    pLens->SetWindowPos(NULL, frame.left + shift.x, frame.top + shift.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    afxtest::PumpPending();
    CPoint middle(upperClient.Width() / 2, upperClient.Height() / 2);
    EXPECT_EQ(pUpper->GetDocumentOrigin(), pLower->GetDocumentOrigin());
    CPoint upperPoint = pUpper->GetDocumentOrigin() + middle;
    EXPECT_EQ(pWord, m_pDoc->GetRoot()->FindNode(&upperPoint, 4));
    // The lower pane draws the text of the spot the upper pane shows.
    std::unique_ptr<afxtest::Canvas> lower = Capture(pLower);
    int dark = 0;
    for (int y = 0; y < lower->cy; y++)
        for (int x = 0; x < lower->cx; x++)
            dark += Grey(lower->At(x, y)) < 100;
    EXPECT_GT(dark, 10);

    // The caret on the word and a click in the lower pane (text display):
    // the word editor opens over the word in that pane.
    m_pDoc->SetCaret(new CMark(pWord, 0));
    Click(pLower, middle);
    CEditOCRMan* pManager = (CEditOCRMan*)m_pDoc->GetEditOCRManager();
    ASSERT_NE(nullptr, pManager->GetEditor());
    CEdit* pEdit = pManager->GetEditor()->GetEdit();
    ASSERT_NE(nullptr, pEdit);
    EXPECT_EQ(pLower, pEdit->GetParent());
    CRect edit;
    pEdit->GetWindowRect(&edit);
    pLower->ScreenToClient(&edit);
    CRect expected = word;
    expected.OffsetRect(-pLower->GetDocumentOrigin());
    EXPECT_EQ(expected.TopLeft(), edit.TopLeft());

    // Moving the lens drops the unfinished correction; resizing does not.
    pEdit->SetWindowText("lost");
    pEdit->SetModify(TRUE);
    pLens->SetWindowPos(NULL, 0, 0, frame.Width() + 10, frame.Height() + 10,
                        SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_NE(nullptr, pManager->GetEditor());
    pLens->SetWindowPos(NULL, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(nullptr, pManager->GetEditor());
    EXPECT_NE(std::string("lost"), pWord->GetText());
    EXPECT_TRUE(m_pDoc->GetUndoList().IsEmpty());

    // Closing the lens with the editor open takes the editor along: a later
    // format, which closes editors, finds none left over the gone pane.
    m_pDoc->SetCaret(new CMark(pWord, 0));
    Click(pLower, pWord->GetBoundingBox().CenterPoint() - pLower->GetDocumentOrigin());
    ASSERT_NE(nullptr, pManager->GetEditor());
    pLens->SendMessage(WM_CLOSE);
    afxtest::PumpPending();
    EXPECT_EQ(nullptr, pManager->GetEditor());
    m_pDoc->Format(0);
}


TEST_F(Lenses, ALensOpensOverTheCaretsWord)
{
    CCodexView* pView = ActiveView();
    std::vector<CIDEGLeafText*> words = Words(m_pDoc->GetPage());
    ASSERT_GT(words.size(), 10u);
    CSize label = CLensSplitWnd::GetLabelExtent(Caption(IDS_LENS_LABEL_TEXT), Caption(IDS_LENS_LABEL_IMAGE));
    struct Case
    {
        const char* what;
        UINT nCommand;
        int nLabelWidth;
    } cases[] = {
        {"image lens", ID_LENS_IMAGE_ANALYSIS, 0},
        {"OCR lens", ID_LENS_OCR_CORRECTION, (int)label.cx},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The last word lies far enough right and down for the lens to open
        // around it; the first one near the corner puts the lens at 0, 0.
        for (CIDEGLeafText* pWord : {words.back(), words.front()})
        {
            m_pDoc->SetCaret(new CMark(pWord, 0));
            Command(c.nCommand);
            CWnd* pLens = Lens();
            ASSERT_NE(nullptr, pLens);
            CRect window, client;
            pLens->GetWindowRect(&window);
            pLens->GetClientRect(&client);
            CPoint clientTop(0, 0);
            pLens->ClientToScreen(&clientTop);
            int nTop = clientTop.y - window.top;   // caption and border
            pView->ScreenToClient(&window);
            CPoint anchor = pWord->GetBoundingBox().TopLeft() - pView->GetScrollPosition();
            int x = std::max(0, (int)anchor.x - (c.nLabelWidth + window.Width() / 2));
            int y = std::max(0, (int)anchor.y - nTop - (int)client.Height() / 4);
            CRect view;
            pView->GetClientRect(&view);
            // Kept inside the view as well.
            x = std::min(x, (int)view.right - window.Width());
            y = std::min(y, (int)view.bottom - window.Height());
            EXPECT_EQ(CPoint(x, y), window.TopLeft());
            m_pDoc->SetCaret(NULL);
        }
    }
}
