// The merged toolbar in a real frame under the null driver: loading under
// global identifiers, texts shown and hidden (read back from a capture),
// tool managers merging their toolbars in and taking them out again with a
// count per button, the layout stored in and restored from the registry
// (with damaged values), the control's own customise dialog driven by its
// buttons, row breaks, and the line-width list.
#include "../../engine/tests/engine_test_support.h"
#include "DToolBar.h"
#include "LineListBox.h"
#include "ClassLib.h"
#include "MessageBroker.h"
#include "ToolBarRes.h"
#include "afxtest.h"
#include "toolbar/toolbar_ids.h"

#include <afxpriv.h>
#include <commctrl.h>

#include <map>
#include <memory>

using afxtest::AutoPress;
using afxtest::Canvas;

namespace {

// Wine's customise dialog: its lists and buttons.
enum
{
    IDC_AVAILABLE = 201,
    IDC_RESET = 202,
    IDC_ONBAR = 203,
    IDC_REMOVE = 204,
    IDC_MOVEUP = 206,
    IDC_MOVEDOWN = 207,
    IDC_ADD = IDOK
};

// The colours of the test images (toolbar/*.bmp).
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kMagenta = RGB(255, 0, 255);
const COLORREF kNavy = RGB(0, 0, 128);
const COLORREF kPurple = RGB(128, 0, 128);
const COLORREF kBlack = RGB(0, 0, 0);

const char kTestKey[] = "Software\\Quire Tests\\ToolBar";

class CToolBarApp : public CWinApp
{
public:
    CToolBarApp() : CWinApp("QuireToolBarTest")
    {
        AfxWinInit(::GetModuleHandleA(NULL), NULL, (LPTSTR) "", SW_SHOW);
    }
};

CToolBarApp& App()
{
    static CToolBarApp app;
    return app;
}

// Names of the commands in the descriptions of a toolbar.
std::map<UINT, std::string>& Names()
{
    static std::map<UINT, std::string> names = {
        {ID_TEST_A, "A"},          {ID_TEST_B, "B"},           {ID_TEST_C, "C"},
        {ID_TEST_D, "D"},          {ID_TEST_E, "E"},           {ID_TEST_X, "X"},
        {ID_TEST_Y, "Y"},          {ID_TEST_Z, "Z"},           {ID_TEST_W, "W"},
        {ID_POINT_MODE, "point"},  {ID_SELECT_MODE, "select"}, {ID_TOOL_FREEHAND, "freehand"},
        {ID_TOOL_ARROW, "arrow"},  {ID_TOOL_HIGHLIGHT, "highlight"}, {ID_TOOL_ADDTEXT, "text"},
        {ID_TOOL_STICKYNOTE, "note"}, {ID_TOOL_RUBBERSTAMP, "stamp"},
        {ID_TOOL_HYPERLINK, "link"}, {ID_TOOL_CROP, "crop"},  {ID_LENS_OCR, "lens"},
        {ID_EDIT_FIND_BUTTON, "find"}};
    return names;
}

// The live toolbar, read from the control: "|" for a separator, else the
// command's name with its count when merges counted it ("X2").
std::string Describe(CDToolBar& bar)
{
    std::string s;
    CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
    for (int i = 0; i < ctrl.GetButtonCount(); i++)
    {
        TBBUTTON button;
        ctrl.GetButton(i, &button);
        std::string item;
        if (button.fsStyle & TBSTYLE_SEP)
            item = "|";
        else
        {
            auto it = Names().find((UINT)button.idCommand);
            item = it != Names().end() ? it->second : std::to_string(button.idCommand);
            if (bar.GetRefCount(i) > 0)
                item += std::to_string(bar.GetRefCount(i));
        }
        s += (s.empty() ? "" : " ") + item;
    }
    return s;
}

// The text the control holds for a button ("" for none).
std::string TextOf(CDToolBar& bar, int nIndex)
{
    TBBUTTON button;
    if (!bar.GetToolBarCtrl().GetButton(nIndex, &button) || button.iString < 0)
        return "";
    char sz[128] = "";
    if (bar.SendMessage(TB_GETSTRINGA, MAKEWPARAM(sizeof(sz) - 1, button.iString), (LPARAM)sz) < 0)
        return "";
    return sz;
}

int StringsOf(CDToolBar& bar)
{
    int n = 0;
    char sz[128];
    while (bar.SendMessage(TB_GETSTRINGA, MAKEWPARAM(sizeof(sz) - 1, n), (LPARAM)sz) >= 0)
        n++;
    return n;
}

int ImagesOf(CDToolBar& bar)
{
    return ImageList_GetImageCount((HIMAGELIST)bar.SendMessage(TB_GETIMAGELIST));
}

// The colour at the middle of the image of the button of that command.
COLORREF ImageColour(CDToolBar& bar, UINT nCommand)
{
    int nIndex = bar.CommandToIndex(nCommand);
    CRect rect;
    bar.GetItemRect(nIndex, &rect);
    auto shot = Canvas::Print(&bar);
    return shot->At(rect.CenterPoint().x, rect.top + 3 + 7);
}

// A tool manager of the test program: its own class (so its resources are
// the program's), its commands registered for the program's module.
class CToolMan : public CManager
{
    DECLARE_DYNAMIC(CToolMan)
public:
    CToolMan(UINT nToolBar, std::initializer_list<UINT> commands) : m_nToolBar(nToolBar)
    {
        for (UINT nCommand : commands)
        {
            RegisterCmdMsg(nCommand, ::GetModuleHandleA(NULL));
            m_commands.push_back(nCommand);
        }
    }
    ~CToolMan() override
    {
        for (UINT nCommand : m_commands)
            DeregisterCmdMsg(nCommand);
    }
    void LoadToolBar(CDToolBar* pFrameBar) override { CManager::LoadToolBar(m_nToolBar, pFrameBar); }

    UINT m_nToolBar;
    std::vector<UINT> m_commands;
};
IMPLEMENT_DYNAMIC(CToolMan, CManager)

CToolMan* XY() { return new CToolMan(IDR_TOOLS_XY, {ID_TEST_X, ID_TEST_Y}); }
CToolMan* JustX() { return new CToolMan(IDR_TOOLS_X, {ID_TEST_X}); }

// A frame as the viewer's: the toolbar created and docked as the main frame
// does, the customisation notifications passed on to the toolbar.
class CBarFrame : public CFrameWnd
{
public:
    CBarFrame(UINT nToolBar, BOOL bClassLibrary) : m_nToolBar(nToolBar), m_bClassLibrary(bClassLibrary) {}
    CDToolBar m_bar;
    UINT m_nToolBar;
    BOOL m_bClassLibrary;
    int m_nLayouts = 0;

    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        if (!m_bar.CreateEx(this, TBSTYLE_FLAT,
                            WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_TOP | CBRS_BORDER_BOTTOM
                                | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC,
                            CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR))
            return -1;
        BOOL bLoaded;
        if (m_bClassLibrary)
        {
            CCodexResourceSwitch resources(RUNTIME_CLASS(CDToolBar));
            bLoaded = m_bar.LoadToolBar(m_nToolBar);
        }
        else
            bLoaded = m_bar.LoadToolBar(m_nToolBar);
        if (!bLoaded)
            return -1;
        m_bar.EnableDocking(CBRS_ALIGN_ANY);
        EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_bar);
        return 0;
    }
    void RecalcLayout(BOOL bNotify = TRUE) override
    {
        m_nLayouts++;
        CFrameWnd::RecalcLayout(bNotify);
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        NMHDR* pNotify = (NMHDR*)lParam;
        switch (pNotify->code)
        {
        case TBN_QUERYINSERT:
        case TBN_QUERYDELETE:
        case TBN_GETBUTTONINFOA:
        case TBN_TOOLBARCHANGE:
        case TBN_RESET:
        case TBN_BEGINADJUST:
        case TBN_ENDADJUST:
            if (pNotify->idFrom == AFX_IDW_TOOLBAR)
            {
                *pResult = m_bar.SendMessage(WM_NOTIFY, wParam, lParam);
                return TRUE;
            }
        }
        return CFrameWnd::OnNotify(wParam, lParam, pResult);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBarFrame, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

class ToolBar : public ::testing::Test
{
protected:
    void SetUp() override { App(); }
    void TearDown() override
    {
        if (m_pFrame != NULL)
            m_pFrame->DestroyWindow();
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
    }

    // A frame with the test's own toolbar or the class library's.
    CDToolBar& Frame(UINT nToolBar, BOOL bClassLibrary = FALSE)
    {
        m_pFrame = new CBarFrame(nToolBar, bClassLibrary);
        EXPECT_TRUE(m_pFrame->Create(NULL, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     CRect(0, 0, 800, 300)));
        App().m_pMainWnd = m_pFrame;
        return m_pFrame->m_bar;
    }

    // The frame's toolbar as the viewer's frames have it: the class
    // library's toolbar and the lens button appended.
    CDToolBar& ViewerFrame()
    {
        CDToolBar& bar = Frame(IDR_FRAME_TOOLBAR, TRUE);
        TBBUTTON lens = {11, ID_LENS_OCR, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0, 0}, 0, -1};
        int nLens = bar.GetToolBarCtrl().GetButtonCount();
        bar.GetToolBarCtrl().InsertButton(nLens, &lens);
        bar.SetButtonText(nLens, CDToolBar::CommandLabel(ID_LENS_OCR));
        return bar;
    }

    // Saves into or restores from the test key through the control's request.
    void SaveRestore(CDToolBar& bar, BOOL bSave)
    {
        HKEY hKey = NULL;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, NULL, 0,
                                                   KEY_ALL_ACCESS, NULL, &hKey, NULL));
        TBSAVEPARAMSA params = {hKey, NULL, NULL};
        EXPECT_EQ(1, bar.SendMessage(TB_SAVERESTOREA, bSave, (LPARAM)&params));
        // The toolbar closed the key it was given.
        EXPECT_EQ(ERROR_INVALID_HANDLE, ::RegCloseKey(hKey));
    }

    std::vector<BYTE> Stored()
    {
        std::vector<BYTE> data(8192);
        DWORD cb = (DWORD)data.size(), type = 0;
        HKEY hKey = NULL;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return {};
        LONG lResult = ::RegQueryValueExA(hKey, NULL, NULL, &type, &data[0], &cb);
        ::RegCloseKey(hKey);
        if (lResult != ERROR_SUCCESS || type != REG_BINARY)
            return {};
        data.resize(cb);
        return data;
    }

    void Store(DWORD type, const std::vector<BYTE>& data)
    {
        HKEY hKey = NULL;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, NULL, 0,
                                                   KEY_ALL_ACCESS, NULL, &hKey, NULL));
        ::RegSetValueExA(hKey, NULL, 0, type, data.empty() ? NULL : &data[0], (DWORD)data.size());
        ::RegCloseKey(hKey);
    }

    // Runs the control's customise dialog; the action works it, then it is
    // closed.
    void Customise(CDToolBar& bar, const std::function<void(HWND)>& action)
    {
        AutoPress press([&](HWND hDlg) {
            action(hDlg);
            AutoPress::Press(hDlg, IDCANCEL);
        });
        bar.GetToolBarCtrl().Customize();
        EXPECT_EQ(1, press.Count());
    }

    static void Click(HWND hDlg, int nID)
    {
        ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), (LPARAM)::GetDlgItem(hDlg, nID));
    }
    static void Choose(HWND hDlg, int nList, int nIndex)
    {
        ::SendDlgItemMessageA(hDlg, nList, LB_SETCURSEL, (WPARAM)nIndex, 0);
        ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(nList, LBN_SELCHANGE),
                      (LPARAM)::GetDlgItem(hDlg, nList));
    }

    CBarFrame* m_pFrame = NULL;
};

// A document whose main toolbar is the frame's.
class CBarDoc : public CTestDoc
{
public:
    CDToolBar* m_pBar = NULL;
    int m_nLayouts = 0;
    CDToolBar* GetMainToolBar() override { return m_pBar; }
    void RecalcFrameLayout() override { m_nLayouts++; }
};

int ChildWindows(CWnd* pWnd)
{
    int n = 0;
    for (HWND h = ::GetWindow(pWnd->m_hWnd, GW_CHILD); h != NULL; h = ::GetWindow(h, GW_HWNDNEXT))
        n++;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------
// Loading and texts

TEST_F(ToolBar, LoadingTranslatesIdentifiersAndTakesTheTextAfterTheLineFeed)
{
    CDToolBar& bar = Frame(IDR_TEST_FRAME);
    EXPECT_EQ(Describe(bar), "A B | C D | E");
    // After the line feed; a string without one whole; none for an empty
    // part and for a command without string.
    const char* texts[] = {"Alpha", "Bravo", "", "", "", "", ""};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(TextOf(bar, i), texts[i]) << i;
    EXPECT_EQ(*bar.GetImgSize(), CSize(16, 16));   // the button size after loading less (7, 6)
    CSize texts_size = *bar.GetBttnSize();
    EXPECT_GT(texts_size.cy, 22);
    EXPECT_EQ(texts_size, bar.GetToolBarCtrl().GetButtonSize());

    // Another module's pair holds X's number: X gets another global one,
    // and the toolbar loaded under the manager's map carries it.
    CEventListener other;
    ASSERT_TRUE(other.RegisterCmdMsg(ID_TEST_X, (HINSTANCE)0x10000000));
    {
        std::unique_ptr<CToolMan> pMan(XY());
        UINT nGlobalX = pMan->GetGlobalID(ID_TEST_X);
        EXPECT_NE(nGlobalX, (UINT)ID_TEST_X);
        EXPECT_EQ(pMan->GetGlobalID(ID_TEST_Y), (UINT)ID_TEST_Y);
        Names()[nGlobalX] = "X'";
        pMan->LoadToolBar(&bar);
        EXPECT_EQ(Describe(bar), "A B X'1 | C D Y1 | E");
        EXPECT_EQ(TextOf(bar, bar.CommandToIndex(nGlobalX)), "Xray");
        EXPECT_EQ(TextOf(bar, bar.CommandToIndex(ID_TEST_Y)), "Yankee");
        pMan->RemoveToolBar(&bar);
        EXPECT_EQ(Describe(bar), "A B | C D | E");
        Names().erase(nGlobalX);
    }
    other.DeregisterCmdMsg(ID_TEST_X);
}

TEST_F(ToolBar, HiddenTextsAreNotDrawn)
{
    CDToolBar& bar = Frame(IDR_TEST_FRAME);
    m_pFrame->RecalcLayout();
    CRect rect;
    bar.GetItemRect(0, &rect);
    auto shown = Canvas::Print(&bar);
    EXPECT_GT(shown->Count(rect, kBlack), 10);   // "Alpha" under the red image

    EXPECT_TRUE(bar.ShowText(FALSE));
    EXPECT_FALSE(bar.IsTextShown());
    EXPECT_EQ(bar.GetToolBarCtrl().GetButtonSize(), *bar.GetImgSize() + CSize(7, 6));
    m_pFrame->RecalcLayout();
    bar.GetItemRect(0, &rect);
    auto hidden = Canvas::Print(&bar);
    EXPECT_EQ(hidden->Count(rect, kBlack), 0);
    EXPECT_EQ(hidden->At(rect.CenterPoint().x, rect.CenterPoint().y), kRed);

    EXPECT_FALSE(bar.ShowText(TRUE));
    EXPECT_EQ(bar.GetToolBarCtrl().GetButtonSize(), *bar.GetBttnSize());
}

TEST_F(ToolBar, AMergedLongerTextWidensTheButtonsWhileItIsThere)
{
    CDToolBar& bar = Frame(IDR_TEST_FRAME);
    std::unique_ptr<CToolMan> pFront(new CToolMan(IDR_TOOLS_FRONT, {ID_TEST_W}));
    pFront->LoadToolBar(&bar);
    bar.Resize();   // as after a customisation: the text setting again
    CSize size;
    {
        CClientDC dc(&bar);
        CFont* pOld = dc.SelectObject(CFont::FromHandle((HFONT)bar.SendMessage(WM_GETFONT)));
        size = dc.GetTextExtent("Whiskey on the rocks");
        dc.SelectObject(pOld);
    }
    EXPECT_GE(bar.GetToolBarCtrl().GetButtonSize().cx, size.cx);
    EXPECT_EQ(bar.GetToolBarCtrl().GetButtonSize(), *bar.GetBttnSize());
    // Gone with its manager: the buttons as wide as the loaded texts need.
    pFront->RemoveToolBar(&bar);
    bar.Resize();
    EXPECT_LT(bar.GetToolBarCtrl().GetButtonSize().cx, size.cx);
    EXPECT_EQ(bar.GetToolBarCtrl().GetButtonSize(), *bar.GetBttnSize());
    bar.ShowText(FALSE);
    EXPECT_EQ(bar.GetToolBarCtrl().GetButtonSize(), *bar.GetImgSize() + CSize(7, 6));
}

TEST_F(ToolBar, FindLabelAddsTheTextAloneAndRemembersIt)
{
    CDToolBar& bar = Frame(IDR_TEST_FRAME);
    int nBefore = StringsOf(bar);
    // The text is followed by more strings in the caller's memory.
    const char block[] = "Charlie\0Delta\0";
    int nCharlie = bar.FindLabel(block);
    EXPECT_EQ(nCharlie, nBefore);
    EXPECT_EQ(StringsOf(bar), nBefore + 1);
    EXPECT_EQ(bar.FindLabel("Charlie"), nCharlie);   // no second string
    EXPECT_EQ(bar.FindLabel("Alpha"), 0);           // the loaded texts are known
    EXPECT_EQ(bar.FindLabel("Delta"), nBefore + 1);
    EXPECT_EQ(bar.FindLabel(""), -1);
    EXPECT_EQ(StringsOf(bar), nBefore + 2);
}

TEST_F(ToolBar, HelpAndLayout)
{
    CDToolBar& bar = Frame(IDR_TEST_FRAME);
    EXPECT_EQ(HID_TOOLBAR, bar.SendMessage(WM_HELPHITTEST, 0, 0));
    int nLayouts = m_pFrame->m_nLayouts;
    bar.ShowText(FALSE);
    bar.Resize();   // the frame again, the setting kept
    EXPECT_EQ(m_pFrame->m_nLayouts, nLayouts + 1);
    EXPECT_FALSE(bar.IsTextShown());
    EXPECT_EQ(bar.GetToolBarCtrl().GetButtonSize(), *bar.GetImgSize() + CSize(7, 6));
}

// ---------------------------------------------------------------------------
// Merging

TEST_F(ToolBar, ButtonsComeInTheirGroupsCountedAndGoWithTheirLastContributor)
{
    CDToolBar& bar = Frame(IDR_TEST_FRAME);
    std::unique_ptr<CToolMan> pXY(XY()), pX(JustX()), pFront(new CToolMan(IDR_TOOLS_FRONT, {ID_TEST_W}));
    struct Step
    {
        CToolMan* pMan;
        bool bMerge;
        const char* after;
    };
    const Step steps[] = {
        // The second group after the frame's first separator.
        {pXY.get(), true, "A B X1 | C D Y1 | E"},
        {pX.get(), true, "A B X2 | C D Y1 | E"},
        // In front of Y: Y's count stays Y's.
        {pFront.get(), true, "A B X2 W1 | C D Y1 | E"},
        {pXY.get(), false, "A B X1 W1 | C D | E"},
        {pX.get(), false, "A B W1 | C D | E"},
        {pFront.get(), false, "A B | C D | E"},
    };
    for (const Step& s : steps)
    {
        if (s.bMerge)
            s.pMan->LoadToolBar(&bar);
        else
            s.pMan->RemoveToolBar(&bar);
        EXPECT_EQ(Describe(bar), s.after);
    }
    EXPECT_EQ(bar.GetCount(), 7);
}

TEST_F(ToolBar, MissingGroupsAreAppendedFirst)
{
    CDToolBar& bar = Frame(IDR_TEST_PAIR);
    std::unique_ptr<CToolMan> pXY(XY()), pFar(new CToolMan(IDR_TOOLS_FAR, {ID_TEST_Z}));
    pXY->LoadToolBar(&bar);
    EXPECT_EQ(Describe(bar), "A B X1 | Y1");
    pFar->LoadToolBar(&bar);
    EXPECT_EQ(Describe(bar), "A B X1 | Y1 | | Z1");
    // Separators a merge inserted stay.
    pXY->RemoveToolBar(&bar);
    pFar->RemoveToolBar(&bar);
    EXPECT_EQ(Describe(bar), "A B | | |");
}

TEST_F(ToolBar, AnOwnButtonThatAManagerAlsoBringsStays)
{
    CDToolBar& bar = Frame(IDR_TEST_FRAME);
    std::unique_ptr<CToolMan> pOwn(new CToolMan(IDR_TOOLS_OWN, {ID_TEST_A}));
    pOwn->RemoveToolBar(&bar);   // nothing brought: nothing taken
    EXPECT_EQ(Describe(bar), "A B | C D | E");
    pOwn->LoadToolBar(&bar);
    EXPECT_EQ(Describe(bar), "A1 B | C D | E");
    pOwn->RemoveToolBar(&bar);
    EXPECT_EQ(Describe(bar), "A B | C D | E");
    pOwn->RemoveToolBar(&bar);
    EXPECT_EQ(Describe(bar), "A B | C D | E");
}

TEST_F(ToolBar, ImagesComeWithTheirButtonsAndAreAddedOnce)
{
    CDToolBar& bar = Frame(IDR_TEST_FRAME);
    bar.ShowText(FALSE);
    int nOwn = ImagesOf(bar);
    std::unique_ptr<CToolMan> pXY(XY()), pFront(new CToolMan(IDR_TOOLS_FRONT, {ID_TEST_W}));
    pXY->LoadToolBar(&bar);
    pFront->LoadToolBar(&bar);
    m_pFrame->RecalcLayout();
    EXPECT_EQ(ImageColour(bar, ID_TEST_A), kRed);
    EXPECT_EQ(ImageColour(bar, ID_TEST_X), kMagenta);
    EXPECT_EQ(ImageColour(bar, ID_TEST_Y), kNavy);
    EXPECT_EQ(ImageColour(bar, ID_TEST_W), kPurple);   // after a toolbar with a separator
    int nMerged = ImagesOf(bar);
    EXPECT_EQ(nMerged, nOwn + 3);
    // Documents come and go: their managers' images are not added again.
    for (int i = 0; i < 3; i++)
    {
        pXY->RemoveToolBar(&bar);
        pFront->RemoveToolBar(&bar);
        pFront->LoadToolBar(&bar);
        pXY->LoadToolBar(&bar);
    }
    EXPECT_EQ(ImagesOf(bar), nMerged);
    m_pFrame->RecalcLayout();
    EXPECT_EQ(ImageColour(bar, ID_TEST_X), kMagenta);
    EXPECT_EQ(ImageColour(bar, ID_TEST_W), kPurple);
}

TEST_F(ToolBar, MissingArgumentsAreRefused)
{
    CDToolBar& bar = Frame(IDR_TEST_FRAME);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(IDR_TOOLS_X));
    EXPECT_FALSE(bar.MergeToolBar(NULL, &bitmap));
    EXPECT_FALSE(bar.MergeToolBar(&bar, NULL));
    EXPECT_FALSE(bar.RemoveToolBar(NULL));
    EXPECT_EQ(Describe(bar), "A B | C D | E");
    // A manager without a frame toolbar does nothing.
    std::unique_ptr<CToolMan> pXY(XY());
    pXY->LoadToolBar(NULL);
    pXY->RemoveToolBar(NULL);
}

// ---------------------------------------------------------------------------
// Managers in a document

TEST_F(ToolBar, ManagersLeavingTheirLayerTakeTheirButtons)
{
    CDToolBar& bar = Frame(IDR_TEST_FRAME);
    int nChildren = ChildWindows(m_pFrame);
    {
        CBarDoc doc;
        doc.m_pBar = &bar;
        CLayer* pSystem = new CLayer("SYSTEM", &doc, 0xFFFF00, 0);
        doc.AddLayer(pSystem);
        CToolMan* pXY = XY();
        CToolMan* pX = JustX();
        CToolMan* pFront = new CToolMan(IDR_TOOLS_FRONT, {ID_TEST_W});
        for (CToolMan* p : {pXY, pX, pFront})
        {
            p->Initialize(NULL, pSystem);
            pSystem->AddBehavior(p);
        }
        HMENU hMenu = ::CreateMenu();
        doc.InitializeDynamicMenu(hMenu);
        // The layer holds them newest first.
        EXPECT_EQ(Describe(bar), "A B W1 X2 | C D Y1 | E");
        EXPECT_EQ(ChildWindows(m_pFrame), nChildren);   // no temporary toolbar left
        pSystem->RemoveBehavior(pXY);
        EXPECT_EQ(Describe(bar), "A B W1 X1 | C D | E");
        delete pXY;
        // Deleted in its layer: its own override is gone by then.
        delete pFront;
        EXPECT_EQ(Describe(bar), "A B X1 | C D | E");
        doc.ReleaseContents();
        EXPECT_EQ(Describe(bar), "A B | C D | E");
    }
    EXPECT_EQ(ChildWindows(m_pFrame), nChildren);
}

// ---------------------------------------------------------------------------
// Stored layout

TEST_F(ToolBar, TheLayoutIsStoredAndRestored)
{
    CDToolBar& bar = ViewerFrame();
    EXPECT_EQ(bar.GetToolBarCtrl().GetButtonCount(), 11);
    TBBUTTON sep = {6, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {0, 0}, 0, -1};
    bar.GetToolBarCtrl().InsertButton(10, &sep);
    std::string before = Describe(bar);
    std::vector<std::string> texts;
    for (int i = 0; i < 12; i++)
        texts.push_back(TextOf(bar, i));
    SaveRestore(bar, TRUE);
    std::vector<BYTE> data = Stored();
    ASSERT_EQ(data.size(), 244u);
    EXPECT_EQ(data[0], 12);
    EXPECT_EQ(data[1] | data[2] | data[3], 0);
    EXPECT_EQ(data[8] | (data[9] << 8), ID_POINT_MODE);   // the first record's command

    for (int i = 0; i < 4; i++)
        bar.GetToolBarCtrl().DeleteButton(0);
    ASSERT_NE(Describe(bar), before);
    SaveRestore(bar, FALSE);
    EXPECT_EQ(Describe(bar), before);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(TextOf(bar, i), texts[(size_t)i]) << i;
    EXPECT_EQ(bar.GetCount(), 12);
}

TEST_F(ToolBar, MergedButtonsAreNotStored)
{
    CDToolBar& bar = Frame(IDR_TEST_FRAME);
    std::unique_ptr<CToolMan> pXY(XY());
    pXY->LoadToolBar(&bar);
    SaveRestore(bar, TRUE);
    std::vector<BYTE> data = Stored();
    ASSERT_EQ(data.size(), 4u + 20 * 7);
    pXY->RemoveToolBar(&bar);
    SaveRestore(bar, FALSE);
    EXPECT_EQ(Describe(bar), "A B | C D | E");
}

TEST_F(ToolBar, ADamagedLayoutLeavesTheToolbarAsItIs)
{
    CDToolBar& bar = Frame(IDR_TEST_FRAME);
    SaveRestore(bar, TRUE);
    const std::vector<BYTE> good = Stored();
    ASSERT_EQ(good.size(), 144u);
    auto withCount = [&](DWORD n, size_t size) {
        std::vector<BYTE> v(good);
        v.resize(size, 0);
        memcpy(&v[0], &n, 4);
        return v;
    };
    std::vector<BYTE> wideSeparator(good);
    wideSeparator[4 + 20 * 2] = 0xFF;   // the separator's width byte 0: -1 as a whole
    wideSeparator[4 + 20 * 2 + 1] = 0xFF;
    wideSeparator[4 + 20 * 2 + 2] = 0xFF;
    wideSeparator[4 + 20 * 2 + 3] = 0xFF;
    struct Case
    {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
    };
    const Case cases[] = {
        {"empty", REG_BINARY, {}},
        {"short of the count", REG_BINARY, {7, 0, 0}},
        {"fewer records than counted", REG_BINARY, withCount(8, 144)},
        {"more bytes than counted", REG_BINARY, withCount(7, 145)},
        {"a huge count", REG_BINARY, withCount(0x7FFFFFFF, 144)},
        {"not binary", REG_DWORD, {7, 0, 0, 0}},
        {"a separator of negative width", REG_BINARY, wideSeparator},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        bar.GetToolBarCtrl().DeleteButton(0);   // changed since the save
        std::string before = Describe(bar);
        Store(c.type, c.data);
        SaveRestore(bar, FALSE);
        EXPECT_EQ(Describe(bar), before);
    }
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kTestKey);   // no value at all
    std::string before = Describe(bar);
    SaveRestore(bar, FALSE);
    EXPECT_EQ(Describe(bar), before);
}

TEST_F(ToolBar, StoredStringIndexesAreNotTrusted)
{
    CDToolBar& bar = ViewerFrame();
    // The sticky-note tool, registered as the view and the tools register
    // theirs; stored with a string index of another run, then with one the
    // control would take for the address of a text.
    CEventListener tools;
    ASSERT_TRUE(tools.RegisterCmdMsg(ID_TOOL_STICKYNOTE, GetResourceHandle(RUNTIME_CLASS(CDToolBar))));
    SaveRestore(bar, TRUE);
    std::vector<BYTE> data = Stored();
    ASSERT_EQ(data.size(), 4u + 20 * 11);
    int nNote = bar.CommandToIndex(ID_TOOL_STICKYNOTE);
    int nPoint = bar.CommandToIndex(ID_POINT_MODE);
    ASSERT_GE(nNote, 0);
    const DWORD indexes[] = {99, 0x7FFF0000};
    for (DWORD nString : indexes)
    {
        SCOPED_TRACE(nString);
        memcpy(&data[4 + 20 * nNote + 16], &nString, 4);
        memcpy(&data[4 + 20 * nPoint + 16], &nString, 4);
        Store(REG_BINARY, data);
        SaveRestore(bar, FALSE);
        EXPECT_EQ(TextOf(bar, nNote), "Note");   // found again by its command
        EXPECT_EQ(TextOf(bar, nPoint), "");      // not known to the broker: no text
        EXPECT_EQ(bar.GetToolBarCtrl().GetButtonCount(), 11);
    }
    tools.DeregisterCmdMsg(ID_TOOL_STICKYNOTE);
}

// ---------------------------------------------------------------------------
// Customisation

TEST_F(ToolBar, ThePaletteHasFifteenEntriesAndPointAndSelectStay)
{
    CDToolBar& bar = ViewerFrame();
    CEventListener view;
    ASSERT_TRUE(view.RegisterCmdMsg(ID_EDIT_FIND_BUTTON, GetResourceHandle(RUNTIME_CLASS(CDToolBar))));
    NMTOOLBARA info;
    char sz[64];
    int nEntries = 0, nSeparators = 0;
    for (int i = 0; i < 20; i++)
    {
        memset(&info, 0, sizeof(info));
        info.hdr.hwndFrom = bar.m_hWnd;
        info.hdr.idFrom = AFX_IDW_TOOLBAR;
        info.hdr.code = TBN_GETBUTTONINFOA;
        info.iItem = i;
        info.pszText = sz;
        info.cchText = sizeof(sz);
        sz[0] = '\0';
        if (!m_pFrame->SendMessage(WM_NOTIFY, AFX_IDW_TOOLBAR, (LPARAM)&info))
            break;
        nEntries++;
        nSeparators += (info.tbButton.fsStyle & TBSTYLE_SEP) != 0;
        if (info.tbButton.idCommand == ID_EDIT_FIND_BUTTON)
        {
            EXPECT_EQ(info.tbButton.iBitmap, 10);
            EXPECT_STREQ(sz, "Find");
            EXPECT_EQ(info.tbButton.iString, bar.FindLabel("Find"));
        }
        if (info.tbButton.idCommand == ID_LENS_OCR)
        {
            EXPECT_STREQ(sz, "OCR Lens");
        }
        if (info.tbButton.idCommand == ID_TOOL_CROP)   // the broker does not know it
        {
            EXPECT_EQ(info.tbButton.iString, -1);
        }
    }
    EXPECT_EQ(nEntries, 15);
    EXPECT_EQ(nSeparators, 3);

    // In the dialog: point mode refuses to go, the arrow tool goes.
    std::string before = Describe(bar);
    Customise(bar, [&](HWND hDlg) {
        Choose(hDlg, IDC_ONBAR, bar.CommandToIndex(ID_POINT_MODE));
        Click(hDlg, IDC_REMOVE);
        Choose(hDlg, IDC_ONBAR, bar.CommandToIndex(ID_SELECT_MODE));
        Click(hDlg, IDC_REMOVE);
        Choose(hDlg, IDC_ONBAR, bar.CommandToIndex(ID_TOOL_ARROW));
        Click(hDlg, IDC_REMOVE);
    });
    EXPECT_EQ(Describe(bar), "point select freehand highlight text note stamp link crop lens");
    view.DeregisterCmdMsg(ID_EDIT_FIND_BUTTON);
}

TEST_F(ToolBar, TheDialogAddsFromThePaletteAndResetsToWhereItBegan)
{
    CDToolBar& bar = ViewerFrame();
    CEventListener view;
    ASSERT_TRUE(view.RegisterCmdMsg(ID_EDIT_FIND_BUTTON, GetResourceHandle(RUNTIME_CLASS(CDToolBar))));
    std::string before = Describe(bar);
    // Only find is missing from the toolbar: the available list holds the
    // dialog's own separator, the palette's three and find.
    int nAvailable = -1;
    Customise(bar, [&](HWND hDlg) {
        nAvailable = (int)::SendDlgItemMessageA(hDlg, IDC_AVAILABLE, LB_GETCOUNT, 0, 0);
        Choose(hDlg, IDC_ONBAR, 0);
        Choose(hDlg, IDC_AVAILABLE, nAvailable - 1);
        Click(hDlg, IDC_ADD);
    });
    EXPECT_EQ(nAvailable, 5);
    EXPECT_EQ(Describe(bar), "find " + before);
    EXPECT_EQ(TextOf(bar, 0), "Find");

    // Changes in the dialog, then Reset: the toolbar as the dialog found it.
    std::string found = Describe(bar);
    Customise(bar, [&](HWND hDlg) {
        Choose(hDlg, IDC_ONBAR, 3);
        Click(hDlg, IDC_REMOVE);
        Choose(hDlg, IDC_ONBAR, 2);
        Click(hDlg, IDC_MOVEDOWN);
        Click(hDlg, IDC_RESET);
    });
    EXPECT_EQ(Describe(bar), found);
    // A reset that no customisation began changes nothing.
    NMHDR reset = {bar.m_hWnd, AFX_IDW_TOOLBAR, (UINT)TBN_RESET};
    m_pFrame->SendMessage(WM_NOTIFY, AFX_IDW_TOOLBAR, (LPARAM)&reset);
    EXPECT_EQ(Describe(bar), found);
    view.DeregisterCmdMsg(ID_EDIT_FIND_BUTTON);
}

TEST_F(ToolBar, CountsStayWithButtonsTheUserMoved)
{
    // The frame without the tools that the managers bring (as the viewer's
    // frames take them out); the dialog knows the tools from its palette.
    CDToolBar& bar = ViewerFrame();
    for (UINT nCommand : {ID_TOOL_FREEHAND, ID_TOOL_ARROW})
        bar.GetToolBarCtrl().DeleteButton(bar.CommandToIndex(nCommand));
    std::unique_ptr<CToolMan> pDraw(new CToolMan(IDR_TOOLS_DRAW, {ID_TOOL_FREEHAND, ID_TOOL_ARROW}));
    pDraw->LoadToolBar(&bar);
    EXPECT_EQ(Describe(bar), "point select highlight text note stamp link crop lens freehand1 | arrow1");
    Customise(bar, [&](HWND hDlg) {
        // Freehand to the front.
        for (int i = 9; i > 0; i--)
        {
            Choose(hDlg, IDC_ONBAR, i);
            Click(hDlg, IDC_MOVEUP);
        }
    });
    EXPECT_EQ(Describe(bar), "freehand1 point select highlight text note stamp link crop lens | arrow1");
    pDraw->RemoveToolBar(&bar);
    EXPECT_EQ(Describe(bar), "point select highlight text note stamp link crop lens |");
}

// ---------------------------------------------------------------------------
// Row breaks

TEST_F(ToolBar, RowsBreakAtSeparatorsElseBeforeTheButtonThatDoesNotFit)
{
    CDToolBar& bar = Frame(IDR_TEST_FRAME);
    bar.ShowText(FALSE);
    int cx = bar.GetButtonSize().cx;
    int cxArrow = 0;
    {
        // The arrow as wide as '6' of Marlett at the height of a check mark.
        CClientDC dc(NULL);
        CFont font;
        font.CreateFont(::GetSystemMetrics(SM_CYMENUCHECK), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                        SYMBOL_CHARSET, 0, 0, 0, 0, "Marlett");
        CFont* pOld = dc.SelectObject(&font);
        dc.GetCharWidth('6', '6', &cxArrow);
        dc.SelectObject(pOld);
    }
    ASSERT_GT(cxArrow, 0);
    EXPECT_EQ(CDToolBar::DropDownArrowWidth(), cxArrow);

    auto buttons = [](const char* layout) {
        // 'b' a button, 'd' a drop-down button, '|' a separator of 6, 'h' a
        // hidden button.
        std::vector<TBBUTTON> v;
        for (const char* p = layout; *p; p++)
        {
            TBBUTTON b = {0, 100 + (int)v.size(), TBSTATE_ENABLED, TBSTYLE_BUTTON, {0, 0}, 0, -1};
            if (*p == '|')
            {
                b.fsStyle = TBSTYLE_SEP;
                b.iBitmap = 6;
                b.idCommand = 0;
            }
            if (*p == 'd')
                b.fsStyle |= TBSTYLE_DROPDOWN;
            if (*p == 'h')
                b.fsState |= TBSTATE_HIDDEN;
            v.push_back(b);
        }
        return v;
    };
    auto wraps = [](const std::vector<TBBUTTON>& v) {
        std::string s;
        for (const TBBUTTON& b : v)
            s += (b.fsState & TBSTATE_WRAP) ? 'w' : '.';
        return s;
    };
    struct Case
    {
        const char* layout;
        int nWidth;
        int nRows;
        const char* marks;
    };
    const Case cases[] = {
        {"bbd", 3 * cx + cxArrow, 1, "..."},
        {"bbd", 3 * cx + cxArrow - 1, 2, ".w."},   // the arrow does not fit
        {"bbb", 3 * cx + cxArrow - 1, 1, "..."},
        {"b|bbb", 3 * cx + 6, 2, ".w..."},         // at the separator
        {"bbhb", 2 * cx, 2, ".w.."},               // not after the hidden one
        {"bbbbbb", 2 * cx, 3, ".w.w.."},
        {"b", cx - 1, 1, "."},                     // alone too wide: no break
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout);
        std::vector<TBBUTTON> v = buttons(c.layout);
        for (TBBUTTON& b : v)
            b.fsState |= TBSTATE_WRAP;   // old marks go
        EXPECT_EQ(bar.WrapToolBar(&v[0], (int)v.size(), c.nWidth), c.nRows);
        EXPECT_EQ(wraps(v), c.marks);
    }
}

// ---------------------------------------------------------------------------
// The line-width list

TEST_F(ToolBar, TheLineListOffersFourWidthsAndDrawsThem)
{
    CWnd page;
    ASSERT_TRUE(page.CreateEx(0, NULL, "page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, NULL, NULL));
    {
        CLineListBox list;
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 110), &page, 1042));
        ASSERT_EQ(list.GetCount(), 4);
        EXPECT_EQ(list.GetWidth(), 0u);
        list.SetCurSel(2);
        EXPECT_EQ(list.GetWidth(), 3u);
        auto shot = Canvas::Print(&list);
        // Item i (25 pixels high) has a black line of width i + 1 through its
        // middle, 20 pixels in from both ends.
        for (int i = 0; i < 4; i++)
        {
            SCOPED_TRACE(i);
            int nRows = 0;
            for (int y = i * 25; y < (i + 1) * 25; y++)
                nRows += shot->At(70, y) == kBlack;
            EXPECT_EQ(nRows, i + 1);
            int mid = i * 25 + 12;
            EXPECT_EQ(shot->At(15, mid), ::GetSysColor(COLOR_BTNFACE));   // the line starts 20 in
        }
    }
    page.DestroyWindow();
}
