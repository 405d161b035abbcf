// The page bar in a frame's splitter beside a view, as the child frame
// holds it: filled from a thumbnail list, marking pages, and a click on a
// thumbnail sent to the frame's active view.  The print dialog on the
// resource library's template, driven through the common print dialog:
// the copies controls gone, the background box's three states, the
// choices read back after OK.
#include "PageWnd.h"
#include "PrintDialogCustom.h"
#include "afxtest.h"

#include "../../resources/include/PageBarRes.h"

#include <dlgs.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using afxtest::AutoPress;
using afxtest::Click;

namespace
{

// n images of 100 x 100, as the document's thumbnails.
void MakeThumbnails(CImageList& images, int n)
{
    ASSERT_TRUE(images.Create(100, 100, ILC_COLOR16, n, 16));
    CClientDC screen(NULL);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&screen, 100, 100);
    for (int i = 0; i < n; i++)
        images.Add(&bmp, (CBitmap*)NULL);
}

// The view beside the bar: records the page commands it receives.
class CRecordView : public CView
{
    DECLARE_DYNCREATE(CRecordView)
public:
    std::vector<UINT> m_commands;
    virtual void OnDraw(CDC*) {}
    afx_msg BOOL OnPage(UINT nID)
    {
        m_commands.push_back(nID);
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CRecordView, CView)
BEGIN_MESSAGE_MAP(CRecordView, CView)
    ON_COMMAND_EX_RANGE(50000, 50999, OnPage)
END_MESSAGE_MAP()

class CBarFrame : public CFrameWnd
{
public:
    CSplitterWnd m_splitter;
    virtual BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
    {
        if (!m_splitter.CreateStatic(this, 1, 2))
            return FALSE;
        if (!m_splitter.CreateView(0, 0, RUNTIME_CLASS(CRecordView), CSize(300, 500), pContext) ||
            !m_splitter.CreateView(0, 1, RUNTIME_CLASS(CPageWnd), CSize(150, 500), pContext))
            return FALSE;
        SetActiveView((CView*)m_splitter.GetPane(0, 0));
        return TRUE;
    }
};

class PageBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pFrame = new CBarFrame;
        CCreateContext context;
        ASSERT_TRUE(m_pFrame->Create(NULL, "pages", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     CRect(0, 0, 480, 520), NULL, NULL, 0, &context));
        m_pBar = (CPageWnd*)m_pFrame->m_splitter.GetPane(0, 1);
        m_pView = (CRecordView*)m_pFrame->m_splitter.GetPane(0, 0);
        ASSERT_TRUE(m_pBar->IsKindOf(RUNTIME_CLASS(CPageWnd)));
    }
    void TearDown() override
    {
        m_pFrame->DestroyWindow();   // the bar deletes itself with its window
    }
    COXShortcutList* List() { return m_pBar->GetGroupList(m_pBar->GetExpandedGroup()); }

    CBarFrame* m_pFrame = NULL;
    CPageWnd* m_pBar = NULL;
    CRecordView* m_pView = NULL;
};

TEST_F(PageBar, HoldsAnItemPerPageUpTo999)
{
    CImageList images;
    MakeThumbnails(images, 999);
    m_pBar->InitControl(&images);
    COXShortcutList* pList = List();
    ASSERT_NE(nullptr, pList);
    ASSERT_EQ(999, pList->GetItemCount());
    EXPECT_EQ(&images, pList->GetImageList());
    EXPECT_EQ("Page 1", std::string(pList->GetItemText(0)));
    EXPECT_EQ("Page 999", std::string(pList->GetItemText(998)));
    EXPECT_EQ(998, pList->GetItemImage(998));
    EXPECT_EQ(50001u, (UINT)pList->GetItemData(0));
    EXPECT_EQ(50999u, (UINT)pList->GetItemData(998));
    EXPECT_TRUE(pList->IsWindowVisible());

    // One more page than it can show: no group at all.
    CImageList more;
    MakeThumbnails(more, 1000);
    CPageWnd* pBar = (CPageWnd*)RUNTIME_CLASS(CPageWnd)->CreateObject();
    ASSERT_TRUE(pBar->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 400), m_pFrame,
                             77));
    pBar->InitControl(&more);
    EXPECT_EQ(0, pBar->GetGroupCount());
    EXPECT_EQ(-1, pBar->ActivatePage(1));
    pBar->DestroyWindow();
}

TEST_F(PageBar, ActivatingAPageAnswersThePageMarkedBefore)
{
    CImageList images;
    MakeThumbnails(images, 30);
    EXPECT_EQ(-1, m_pBar->ActivatePage(1));   // not filled yet: no group
    m_pBar->InitControl(&images);
    // The view has no page of its own: nothing is marked by the fill.
    EXPECT_EQ(-1, List()->GetMarkedItem());
    struct Case { int page; int result; int marked; };
    const Case cases[] = {
        {0, -1, -1}, {-3, -1, -1}, {5, 0, 4}, {5, 5, 4}, {30, 5, 29}, {31, 30, 29}, {12, 30, 11},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.result, m_pBar->ActivatePage(c.page)) << "page " << c.page;
        EXPECT_EQ(c.marked, List()->GetMarkedItem()) << "page " << c.page;
    }
    // The marked item is scrolled into view, wholly.
    CRect item, client;
    ASSERT_TRUE(List()->GetItemRect(11, &item));
    List()->GetClientRect(&client);
    EXPECT_GE(item.top, client.top);
    EXPECT_LE(item.bottom, client.bottom);
    // The view's moves reach the bar as page commands.
    m_pBar->SendMessage(WM_COMMAND, 50000 + 20, 0);
    EXPECT_EQ(19, List()->GetMarkedItem());
}

TEST_F(PageBar, ClickingAThumbnailSendsItsPageCommandToTheActiveView)
{
    CImageList images;
    MakeThumbnails(images, 20);
    m_pBar->InitControl(&images);
    m_pBar->ActivatePage(12);
    CRect item;
    ASSERT_TRUE(List()->GetItemRect(11, &item));
    CPoint at = item.CenterPoint();
    List()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    List()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    afxtest::PumpPending();
    ASSERT_EQ(1u, m_pView->m_commands.size());
    EXPECT_EQ(50012u, m_pView->m_commands[0]);

    // Without an active view nothing is sent.
    m_pFrame->SetActiveView(NULL);
    List()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    List()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(1u, m_pView->m_commands.size());
}

// ---------------------------------------------------------------------------
// The print dialog

const char s_szPrinter[] = "Quire Test Printer";

// The prefix's PostScript test printer (Wine's driver printing to a file),
// added when missing: the common print dialog needs a printer.
bool EnsureTestPrinter()
{
    HDC hDC = ::CreateDCA(NULL, s_szPrinter, NULL, NULL);
    if (hDC == NULL)
    {
        static const char ppd[] =
            "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
            "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"QUIRETST.PPD\"\n"
            "*Manufacturer: \"Quire\"\n*Product: \"(Quire Test Printer)\"\n"
            "*ModelName: \"Quire Test Printer\"\n*NickName: \"Quire Test Printer\"\n"
            "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*DefaultResolution: 300dpi\n"
            "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Letter\n"
            "*PageSize Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
            "*CloseUI: *PageSize\n*DefaultImageableArea: Letter\n"
            "*ImageableArea Letter/Letter: \"18 18 594 774\"\n*DefaultPaperDimension: Letter\n"
            "*PaperDimension Letter/Letter: \"612 792\"\n";
        char temp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, temp);
        std::string path = std::string(temp) + "quiretst.ppd";
        FILE* f = fopen(path.c_str(), "wb");
        if (f == NULL)
            return false;
        fwrite(ppd, 1, sizeof(ppd) - 1, f);
        fclose(f);
        DRIVER_INFO_3A di = {};
        di.cVersion = 3;
        di.pName = (LPSTR)s_szPrinter;
        di.pDriverPath = (LPSTR) "wineps.drv";
        di.pDataFile = (LPSTR)path.c_str();
        di.pConfigFile = (LPSTR) "wineps.drv";
        di.pDefaultDataType = (LPSTR) "RAW";
        ::AddPrinterDriverExA(NULL, 3, (BYTE*)&di, APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY);
        PRINTER_INFO_2A pi = {};
        pi.pPrinterName = (LPSTR)s_szPrinter;
        pi.pPortName = (LPSTR) "FILE:";
        pi.pDriverName = (LPSTR)s_szPrinter;
        pi.pPrintProcessor = (LPSTR) "WinPrint";
        pi.pDatatype = (LPSTR) "RAW";
        pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
        HANDLE hPrinter = ::AddPrinterA(NULL, 2, (BYTE*)&pi);
        if (hPrinter != NULL)
        {
            ::SetPrinterDataA(hPrinter, (LPSTR) "PPD File", REG_SZ, (BYTE*)path.c_str(),
                              (DWORD)path.size() + 1);
            ::ClosePrinter(hPrinter);
        }
        hDC = ::CreateDCA(NULL, s_szPrinter, NULL, NULL);
    }
    if (hDC == NULL)
        return false;
    ::DeleteDC(hDC);
    ::SetDefaultPrinterA(s_szPrinter);
    return true;
}

// A dialog as the view makes it, for pages 1 to 9.
struct PrintDialog
{
    CPrintDialogCustom dlg{FALSE,
                           PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE |
                               PD_DISABLEPRINTTOFILE | PD_HIDEPRINTTOFILE,
                           NULL};
    PrintDialog(int nBackground, int nAvailable)
    {
        dlg.m_pd.nMinPage = 1;
        dlg.m_pd.nMaxPage = 9;
        dlg.m_pd.nFromPage = 2;
        dlg.m_pd.nToPage = 7;
        dlg.UseTemplate();
        dlg.m_nBackground = nBackground;
        dlg.m_nBackgroundAvailable = nAvailable;
        dlg.m_nPrintWhat = CPrintDialogCustom::PrintImage;
        dlg.m_nAnnotations = 1;
    }
    ~PrintDialog()
    {
        if (dlg.m_pd.hDC != NULL)
            ::DeleteDC(dlg.m_pd.hDC);
        if (dlg.m_pd.hDevMode != NULL)
            ::GlobalFree(dlg.m_pd.hDevMode);
        if (dlg.m_pd.hDevNames != NULL)
            ::GlobalFree(dlg.m_pd.hDevNames);
    }
};

bool Shown(HWND hDlg, int id)
{
    // The box may not show yet itself: the control's own style tells.
    HWND h = ::GetDlgItem(hDlg, id);
    return h != NULL && (::GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Takes the test printer out of the prefix again: other tests see a prefix
// without printers.
void RemoveTestPrinter()
{
    HANDLE hPrinter = NULL;
    PRINTER_DEFAULTSA pd = {NULL, NULL, PRINTER_ALL_ACCESS};
    if (::OpenPrinterA((LPSTR)s_szPrinter, &hPrinter, &pd))
    {
        ::DeletePrinter(hPrinter);
        ::ClosePrinter(hPrinter);
    }
    ::DeletePrinterDriverExA(NULL, NULL, (LPSTR)s_szPrinter, DPD_DELETE_ALL_FILES, 0);
}

class PrintDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_bPrinter = EnsureTestPrinter(); }
    static void TearDownTestSuite() { RemoveTestPrinter(); }
    void SetUp() override { ASSERT_TRUE(s_bPrinter) << "no test printer in the prefix"; }
    static bool s_bPrinter;
};

bool PrintDialogTest::s_bPrinter = false;

TEST_F(PrintDialogTest, CopiesAreTheDevicesAndTheBackgroundBoxStartsAsThePagesAre)
{
    PrintDialog print(CPrintDialogCustom::BackgroundPagesDiffer, 1);
    std::vector<UINT> states;
    bool copiesShown = true, copiesEnabled = true, threeState = false;
    UINT from = 0, to = 0;
    AutoPress press([&](HWND hDlg) {
        copiesShown = Shown(hDlg, grp2) || Shown(hDlg, stc5) || Shown(hDlg, ico3) ||
                      Shown(hDlg, edt3);
        copiesEnabled = ::IsWindowEnabled(::GetDlgItem(hDlg, edt3)) != FALSE;
        HWND hBox = ::GetDlgItem(hDlg, IDC_PRINT_BACKGROUND);
        threeState = (::GetWindowLongA(hBox, GWL_STYLE) & BS_TYPEMASK) == BS_AUTO3STATE &&
                     Shown(hDlg, IDC_PRINT_BACKGROUND);
        from = ::GetDlgItemInt(hDlg, edt1, NULL, FALSE);
        to = ::GetDlgItemInt(hDlg, edt2, NULL, FALSE);
        // Pages differ at first; clicks then only clear and set it.
        for (int i = 0; i < 4; i++)
        {
            states.push_back(::IsDlgButtonChecked(hDlg, IDC_PRINT_BACKGROUND));
            Click(hDlg, IDC_PRINT_BACKGROUND);
        }
        Click(hDlg, IDC_PRINT_TEXT);
        Click(hDlg, IDC_PRINT_ANNOTATIONS);
        Click(hDlg, rad3);
        ::SetDlgItemTextA(hDlg, edt1, "3");
        ::SetDlgItemTextA(hDlg, edt2, "4");
        AutoPress::Press(hDlg, IDOK);
    });
    ASSERT_EQ(IDOK, print.dlg.DoModal()) << "common dialog error " << ::CommDlgExtendedError();
    EXPECT_EQ(1, press.Count());
    EXPECT_FALSE(copiesShown);
    EXPECT_FALSE(copiesEnabled);
    EXPECT_TRUE(threeState);
    EXPECT_EQ(2u, from);
    EXPECT_EQ(7u, to);
    EXPECT_EQ((std::vector<UINT>{BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED}),
              states);
    // The choices, read back on OK: four clicks left the background kept.
    EXPECT_EQ(CPrintDialogCustom::BackgroundKept, print.dlg.m_nBackground);
    EXPECT_EQ(CPrintDialogCustom::PrintText, print.dlg.m_nPrintWhat);
    EXPECT_EQ(0, print.dlg.m_nAnnotations);
    EXPECT_EQ(2, print.dlg.m_nRangeChoice);   // All, Selection, Pages
    EXPECT_EQ(3, print.dlg.m_nFromPage);
    EXPECT_EQ(4, print.dlg.m_nToPage);
}

TEST_F(PrintDialogTest, PagesWithoutABackgroundSettingShowNoBackgroundBox)
{
    struct Case { int background, available; bool shown; };
    const Case cases[] = {
        {CPrintDialogCustom::BackgroundNone, 1, false},
        {CPrintDialogCustom::BackgroundRemoved, 0, false},
        {CPrintDialogCustom::BackgroundRemoved, 1, true},
    };
    for (const Case& c : cases)
    {
        PrintDialog print(c.background, c.available);
        bool shown = !c.shown;
        AutoPress press([&](HWND hDlg) {
            shown = Shown(hDlg, IDC_PRINT_BACKGROUND);
            AutoPress::Press(hDlg, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, print.dlg.DoModal());
        EXPECT_EQ(c.shown, shown) << c.background << " " << c.available;
        // A hidden box keeps the view's value.
        EXPECT_EQ(c.background, print.dlg.m_nBackground);
    }
}

} // namespace
