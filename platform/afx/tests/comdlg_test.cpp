// The common dialogs, each opened by its wrapper and closed by a hook: the
// object owns the dialog's window meanwhile and reads the result back.
#include "afxtest.h"

#include <afxdlgs.h>
#include <gtest/gtest.h>

namespace {

using afxtest::AutoPress;

std::string CurrentDir()
{
    char sz[MAX_PATH];
    DWORD n = ::GetCurrentDirectoryA(MAX_PATH, sz);
    return std::string(sz, n);
}

TEST(CommonDialog, FileDialogCancelAndChoose)
{
    {
        CFileDialog dlg(TRUE, "txt", NULL, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                        "Text files (*.txt)|*.txt|All files (*.*)|*.*||");
        BOOL bOwned = FALSE;
        AutoPress press([&](HWND hDlg) {
            bOwned = CWnd::FromHandlePermanent(hDlg) == &dlg;
            AutoPress::Press(hDlg, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, dlg.DoModal());
        EXPECT_GE(press.Count(), 1);
        EXPECT_TRUE(bOwned);
        EXPECT_EQ(nullptr, dlg.m_hWnd);
    }

    // Saving under the proposed name in the current folder.
    std::string dir = CurrentDir();
    CFileDialog save(FALSE, "txt", "report.txt", OFN_HIDEREADONLY, "Text files|*.txt||");
    save.m_ofn.lpstrInitialDir = dir.c_str();
    AutoPress press(IDOK);
    ASSERT_EQ(IDOK, save.DoModal());
    std::string expected = dir + "\\report.txt";
    EXPECT_STREQ(expected.c_str(), save.GetPathName());
    EXPECT_STREQ("report.txt", save.GetFileName());
    EXPECT_STREQ("txt", save.GetFileExt());
    EXPECT_STREQ("report", save.GetFileTitle());
}

class CCountingColorDialog : public CColorDialog
{
public:
    using CColorDialog::CColorDialog;
    int m_nInits = 0;
    BOOL OnInitDialog() override
    {
        m_nInits++;
        return CColorDialog::OnInitDialog();
    }
};

TEST(CommonDialog, ColorDialogInitialAndChangedColour)
{
    CCountingColorDialog dlg(RGB(10, 20, 30), CC_FULLOPEN);
    EXPECT_TRUE(dlg.m_cc.Flags & CC_RGBINIT);
    {
        AutoPress press(IDOK);
        ASSERT_EQ(IDOK, dlg.DoModal());
        EXPECT_EQ(1, press.Count());
    }
    EXPECT_EQ(1, dlg.m_nInits);   // the hook reached the object
    EXPECT_EQ(RGB(10, 20, 30), dlg.GetColor());

    // A colour typed into the dialog's own fields is the one chosen.
    AutoPress press([&](HWND hDlg) {
        afxtest::TypeColour(hDlg, RGB(200, 100, 50));
        AutoPress::Press(hDlg, IDOK);
    });
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(RGB(200, 100, 50), dlg.GetColor());
    EXPECT_NE(nullptr, CColorDialog::GetSavedCustomColors());
}

TEST(CommonDialog, FontDialogFromALogFont)
{
    LOGFONT lf;
    memset(&lf, 0, sizeof(lf));
    lstrcpyA(lf.lfFaceName, "Liberation Sans");
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = ANSI_CHARSET;
    CFontDialog dlg(&lf, CF_SCREENFONTS | CF_EFFECTS);
    dlg.m_cf.rgbColors = RGB(0, 0, 255);
    AutoPress press(IDOK);
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_STREQ("Liberation Sans", dlg.GetFaceName());
    EXPECT_TRUE(dlg.IsBold());
    EXPECT_FALSE(dlg.IsItalic());
    EXPECT_GT(dlg.GetSize(), 0);   // tenths of a point
    EXPECT_EQ(RGB(0, 0, 255), dlg.GetColor());
}

TEST(CommonDialog, PrintDialogWithoutPrinters)
{
    // The test prefix has no printer: there are no defaults.
    CPrintDialog defaults(FALSE);
    EXPECT_FALSE(defaults.GetDefaults());
    EXPECT_STREQ("", defaults.GetDeviceName());
    EXPECT_EQ(nullptr, defaults.GetDevMode());

    // Without a printer the system's print dialog says so in a message box
    // of its own and ends; the object holds the dialog meanwhile.
    CPrintDialog dlg(FALSE, PD_ALLPAGES | PD_NOSELECTION | PD_HIDEPRINTTOFILE);
    BOOL bOwned = FALSE;
    AutoPress press([&](HWND hDlg) {
        if (dlg.m_hWnd != NULL && CWnd::FromHandlePermanent(dlg.m_hWnd) == &dlg)
            bOwned = TRUE;
        AutoPress::Press(hDlg, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_GE(press.Count(), 1);
    EXPECT_TRUE(bOwned);
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_EQ(nullptr, dlg.GetPrinterDC());
    EXPECT_EQ(1, dlg.GetCopies());
}

// The owner of a find dialog: counts what the dialog tells it.
class CFindOwner : public CWnd
{
public:
    static UINT s_nFindMsg;
    int m_nFinds = 0, m_nTerminations = 0;
    CString m_strFound;
    BOOL m_bDown = FALSE, m_bCase = FALSE;
    CFindReplaceDialog* m_pNotifier = NULL;

    afx_msg LRESULT OnFindReplace(WPARAM, LPARAM lParam)
    {
        CFindReplaceDialog* pDlg = CFindReplaceDialog::GetNotifier(lParam);
        m_pNotifier = pDlg;
        if (pDlg->IsTerminating())
            m_nTerminations++;
        else if (pDlg->FindNext())
        {
            m_nFinds++;
            m_strFound = pDlg->GetFindString();
            m_bDown = pDlg->SearchDown();
            m_bCase = pDlg->MatchCase();
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

UINT CFindOwner::s_nFindMsg = ::RegisterWindowMessageA(FINDMSGSTRINGA);

BEGIN_MESSAGE_MAP(CFindOwner, CWnd)
    ON_REGISTERED_MESSAGE(s_nFindMsg, OnFindReplace)
END_MESSAGE_MAP()

TEST(CommonDialog, FindDialogTalksToItsOwner)
{
    CFindOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                               NULL, NULL));
    CFindReplaceDialog* pDlg = new CFindReplaceDialog;
    ASSERT_TRUE(pDlg->Create(TRUE, "needle", NULL, FR_DOWN | FR_MATCHCASE, &owner));
    HWND hDlg = pDlg->m_hWnd;
    ASSERT_NE(nullptr, hDlg);
    EXPECT_EQ(pDlg, CWnd::FromHandlePermanent(hDlg));

    // "Find Next" through the dialog's own button.
    ::SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)::GetDlgItem(hDlg, IDOK));
    EXPECT_EQ(1, owner.m_nFinds);
    EXPECT_EQ(pDlg, owner.m_pNotifier);
    EXPECT_STREQ("needle", owner.m_strFound);
    EXPECT_TRUE(owner.m_bDown);
    EXPECT_TRUE(owner.m_bCase);

    // Closing it tells the owner, and the object goes with its window.
    ::SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   (LPARAM)::GetDlgItem(hDlg, IDCANCEL));
    afxtest::PumpPending();
    EXPECT_EQ(1, owner.m_nTerminations);
    EXPECT_FALSE(::IsWindow(hDlg));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hDlg));

    // Without an owner there is nobody to talk to: refused.
    CFindReplaceDialog* pOrphan = new CFindReplaceDialog;
    EXPECT_FALSE(pOrphan->Create(TRUE, "x"));
    delete pOrphan;
}

} // namespace
