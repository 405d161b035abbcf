// Property sheets: modal in the framework's loop and modeless, pages made
// from templates as they are first shown, Apply and OK reaching the pages
// that exist, validation keeping a page, the sheet's own initialisation.
#include "afxtest.h"

#include <afxdlgs.h>
#include <gtest/gtest.h>

namespace {

using afxtest::AutoPress;

// The tests run real property sheets and check which page handlers ran and which values reached
// the page objects. In the modal tests an AutoPress callback works the sheet while DoModal is
// running, recording into locals that are checked after it returns. CValuePage counts its
// notifications and validates a number, CCheckPage is the second page, whose window exists only
// once it is shown, and CNoApplySheet alters the sheet after the base initialisation. Each test
// declares its pages before the sheet, so they outlive the sheet that points to them.
enum
{
    IDD_FIRST = 200,
    IDD_SECOND = 201,
    IDC_VALUE = 2000,
    IDC_ENABLED = 2001,
    IDS_PAGE = 210,
    IDS_SHEET = 211,
};

class CValuePage : public CPropertyPage
{
public:
    CValuePage() : CPropertyPage(IDD_FIRST) {}
    int m_nValue = 5;
    int m_nApply = 0, m_nOK = 0, m_nReset = 0, m_nInits = 0;
    int m_nChanges = 0;
    BOOL m_bApplyEnabledAtFirstApply = FALSE;

    BOOL OnInitDialog() override
    {
        m_nInits++;
        return CPropertyPage::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_VALUE, m_nValue);
        // The check must directly follow its control's DDX call, because a failure returns the
        // focus to the control last exchanged. On saving, 0 and 100 pass; 500 shows a message and
        // throws, though m_nValue already holds it.
        DDV_MinMaxInt(pDX, m_nValue, 0, 100);
    }
    BOOL OnApply() override
    {
        // The post-increment makes this true for the first call only, so the later OnApply from
        // the OK button cannot overwrite the recorded state.
        if (m_nApply++ == 0)
            m_bApplyEnabledAtFirstApply =
                ::IsWindowEnabled(::GetDlgItem(::GetParent(m_hWnd), ID_APPLY_NOW));
        return CPropertyPage::OnApply();
    }
    // The base OnApply calls OnOK, so this counts Apply as well as the OK button.
    void OnOK() override { m_nOK++; }
    void OnReset() override { m_nReset++; }
    afx_msg void OnValueChange()
    {
        // An edit control sends EN_CHANGE for text set by the program too, so this count would
        // show a load that reached the handler.
        m_nChanges++;
        SetModified(TRUE);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CValuePage, CPropertyPage)
    ON_EN_CHANGE(IDC_VALUE, OnValueChange)
END_MESSAGE_MAP()

class CCheckPage : public CPropertyPage
{
public:
    // The second argument replaces the template's title as the tab's text.
    CCheckPage() : CPropertyPage(IDD_SECOND, IDS_PAGE) {}
    int m_nEnabled = 1;
    int m_nApply = 0;
    void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, IDC_ENABLED, m_nEnabled); }
    BOOL OnApply() override
    {
        m_nApply++;
        return CPropertyPage::OnApply();
    }
};

HWND CurrentPage(HWND hSheet)
{
    return (HWND)::SendMessageA(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

void PressApply(HWND hSheet)
{
    AutoPress::Press(hSheet, ID_APPLY_NOW);
}

TEST(PropertySheets, ApplyAndOkReachTheCreatedPages)
{
    CValuePage first;
    CCheckPage second;
    CPropertySheet sheet(IDS_SHEET);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    EXPECT_EQ(2, sheet.GetPageCount());

    BOOL bApplyAtStart = TRUE;
    std::string pageText;
    AutoPress press([&](HWND hSheet) {
        bApplyAtStart = ::IsWindowEnabled(::GetDlgItem(hSheet, ID_APPLY_NOW));
        HWND hPage = CurrentPage(hSheet);
        // Read before the edit below, so it shows the initial m_nValue of 5.
        pageText = afxtest::TextOf(::GetDlgItem(hPage, IDC_VALUE));
        ::SetDlgItemTextA(hPage, IDC_VALUE, "77");   // the user's edit marks the page modified
        // Apply has to come first, since OK closes the sheet; the two presses give OnApply its two
        // calls.
        PressApply(hSheet);
        AutoPress::Press(hSheet, IDOK);
    });

    EXPECT_EQ(IDOK, sheet.DoModal());
    // An assertion, because the next line indexes the first caption.
    ASSERT_EQ(1, press.Count());
    EXPECT_EQ("Sheet from the string table", press.Captions()[0]);
    EXPECT_EQ("5", pageText);          // loaded by the page's initialisation
    EXPECT_FALSE(bApplyAtStart);       // loading the controls marked nothing modified
    EXPECT_EQ(1, first.m_nInits);
    EXPECT_EQ(1, first.m_nChanges);
    EXPECT_EQ(77, first.m_nValue);
    EXPECT_EQ(2, first.m_nApply);      // Apply, then OK
    EXPECT_EQ(2, first.m_nOK);
    EXPECT_TRUE(first.m_bApplyEnabledAtFirstApply);
    EXPECT_EQ(0, second.m_nApply);     // never shown, never created
    // Both C++ objects outlive their windows, so their handles must be cleared by now.
    EXPECT_EQ(nullptr, sheet.m_hWnd);
    EXPECT_EQ(nullptr, first.m_hWnd);
}

TEST(PropertySheets, SecondPageIsMadeWhenShownAndCancelResets)
{
    CValuePage first;
    CCheckPage second;
    CPropertySheet sheet("Sheet");
    sheet.AddPage(&first);
    sheet.AddPage(&second);

    BOOL bSecondAttached = FALSE;
    std::string secondTab;
    AutoPress press([&](HWND hSheet) {
        ::SendMessageA(hSheet, PSM_SETCURSEL, 1, 0);
        HWND hPage = CurrentPage(hSheet);
        // FromHandlePermanent makes no temporary wrapper, so a match proves that the new window is
        // attached to second itself.
        bSecondAttached = CWnd::FromHandlePermanent(hPage) == &second;
        TCITEMA item;
        char sz[64] = "";
        item.mask = TCIF_TEXT;
        item.pszText = sz;
        item.cchTextMax = sizeof(sz);
        ::SendMessageA((HWND)::SendMessageA(hSheet, PSM_GETTABCONTROL, 0, 0), TCM_GETITEMA, 1,
                       (LPARAM)&item);
        secondTab = sz;
        ::CheckDlgButton(hPage, IDC_ENABLED, BST_UNCHECKED);
        AutoPress::Press(hSheet, IDCANCEL);
    });

    EXPECT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_TRUE(bSecondAttached);
    EXPECT_EQ("Page from the string table", secondTab);
    // The box was cleared on screen, so an exchange on the way out would have left 0 here.
    EXPECT_EQ(1, second.m_nEnabled);     // cancelled: nothing taken over
    EXPECT_EQ(0, first.m_nApply);
    // The first page is reset although the second was showing when Cancel was pressed.
    EXPECT_EQ(1, first.m_nReset);
}

TEST(PropertySheets, ValidationKeepsThePage)
{
    CValuePage first;
    CPropertySheet sheet("Sheet");
    sheet.AddPage(&first);
    HWND hSheetSeen = NULL;
    AutoPress press([&](HWND hDlg) {
        // The callback sees two windows: first the sheet, then the message box that its OK raises.
        // A null hSheetSeen marks the first.
        if (hSheetSeen == NULL)
        {
            // Stored before OK is pressed, so the message box's call already takes the other
            // branch.
            hSheetSeen = hDlg;
            ::SetDlgItemTextA(CurrentPage(hDlg), IDC_VALUE, "500");
            AutoPress::Press(hDlg, IDOK);
        }
        else
        {
            AutoPress::Press(hDlg, IDOK);           // the range message
            // The refused OK leaves the sheet open, so Cancel is needed for DoModal to return.
            AutoPress::Press(hSheetSeen, IDCANCEL);
        }
    });
    EXPECT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_EQ(2, press.Count());
    EXPECT_EQ(0, first.m_nApply);   // refused before any page applied
}

// A sheet that does more in its own initialisation (as the annotation
// sheet hides its Apply button).
class CNoApplySheet : public CPropertySheet
{
public:
    CNoApplySheet() : CPropertySheet("No apply") {}
    BOOL OnInitDialog() override
    {
        // The base goes first, so that the changes below are made to a sheet it has already set
        // up.
        BOOL bResult = CPropertySheet::OnInitDialog();
        CWnd* pApply = GetDlgItem(ID_APPLY_NOW);
        if (pApply != NULL)
        {
            pApply->ShowWindow(SW_HIDE);
            // Hiding a window does not disable it, so this is a separate step.
            pApply->EnableWindow(FALSE);
        }
        return bResult;
    }
};

TEST(PropertySheets, ModelessSheetWithItsOwnInitialisation)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, "owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, NULL, NULL));
    CValuePage first;
    CCheckPage second;
    CNoApplySheet sheet;
    sheet.AddPage(&first);
    // Create returns while the sheet stays open, so this test can query it directly without an
    // AutoPress callback.
    ASSERT_TRUE(sheet.Create(&owner));
    ASSERT_NE(nullptr, sheet.m_hWnd);
    EXPECT_EQ(&sheet, CWnd::FromHandlePermanent(sheet.m_hWnd));
    EXPECT_EQ(&first, sheet.GetActivePage());
    EXPECT_EQ(0, sheet.GetActiveIndex());
    HWND hApply = ::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW);
    ASSERT_NE(nullptr, hApply);
    EXPECT_FALSE(::IsWindowVisible(hApply));

    // Pages added to a running sheet.
    sheet.AddPage(&second);
    EXPECT_EQ(2, sheet.GetPageCount());
    EXPECT_TRUE(sheet.SetActivePage(&second));
    EXPECT_EQ(&second, sheet.GetActivePage());
    EXPECT_EQ(1, sheet.GetActiveIndex());

    // Kept in a local because destroying the window clears sheet.m_hWnd.
    HWND hWnd = sheet.m_hWnd;
    sheet.DestroyWindow();
    EXPECT_FALSE(::IsWindow(hWnd));
    // The first page is no longer the active one, yet its window goes with the sheet, being a
    // child of it.
    EXPECT_EQ(nullptr, first.m_hWnd);
}

} // namespace
