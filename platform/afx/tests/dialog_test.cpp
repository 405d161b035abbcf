// Dialogs: modal and modeless from templates, dialog-init data, data
// exchange and validation round trips through real controls, the modal
// loop's pre-translation, and the owner being disabled while modal.
#include "afxtest.h"

#include <afxcmn.h>
#include <gtest/gtest.h>

namespace {

using afxtest::AutoPress;
using afxtest::TextOf;

// These values have to match the dialog templates. The three radio buttons must stay consecutive,
// because CheckRadioButton treats IDC_LEFT to IDC_RIGHT as one range.
enum
{
    IDD_DATA = 100,
    IDD_QUICK = 101,
    IDC_NAME = 1000,
    IDC_PERCENT = 1001,
    IDC_SPIN = 1002,
    IDC_BOLD = 1003,
    IDC_LEFT = 1004,
    IDC_CENTRE = 1005,
    IDC_RIGHT = 1006,
    IDC_KIND = 1007,
    IDC_ITEMS = 1008,
    IDC_SCALE = 1009,
};

class CDataDlg : public CDialog
{
public:
    explicit CDataDlg(CWnd* pParent = NULL) : CDialog(IDD_DATA, pParent) {}

    CString m_strName = "Ada";
    int m_nPercent = 100;
    int m_nBold = 1;
    int m_nAlign = 2;
    CString m_strKind = "Beta";
    int m_nItem = 1;
    double m_dScale = 1.5;
    int m_nInits = 0;
    CSpinButtonCtrl m_spin;
    CEdit m_name;

    // One function serves both directions. The controls are attached first, and each DDV call
    // directly follows the DDX call for the same value, because a failed check returns the focus
    // to the control exchanged last.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_SPIN, m_spin);
        DDX_Control(pDX, IDC_NAME, m_name);
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDV_MaxChars(pDX, m_strName, 10);
        DDX_Text(pDX, IDC_PERCENT, m_nPercent);
        DDV_MinMaxInt(pDX, m_nPercent, 10, 500);
        DDX_Check(pDX, IDC_BOLD, m_nBold);
        // The value is the zero-based position in the group that starts at IDC_LEFT: the initial 2
        // checks IDC_RIGHT, and IDC_CENTRE comes back as 1.
        DDX_Radio(pDX, IDC_LEFT, m_nAlign);
        DDX_CBString(pDX, IDC_KIND, m_strKind);
        DDX_LBIndex(pDX, IDC_ITEMS, m_nItem);
        DDX_Text(pDX, IDC_SCALE, m_dScale);
    }

    BOOL OnInitDialog() override
    {
        m_nInits++;
        // The list box must be filled before the base class runs the exchange, which selects the
        // item at m_nItem; in an empty list there would be nothing to select.
        for (const char* item : {"one", "two", "three"})
            SendDlgItemMessage(IDC_ITEMS, LB_ADDSTRING, 0, (LPARAM)item);
        BOOL bResult = CDialog::OnInitDialog();   // dialog-init data, then the exchange
        // m_spin has a window only after the exchange in the base class has attached it, so the
        // range cannot be set earlier.
        m_spin.SetRange(10, 500);
        return bResult;
    }
};

std::string ItemText(HWND hDlg, int nID)
{
    return TextOf(::GetDlgItem(hDlg, nID));
}

LRESULT Send(HWND hDlg, int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return ::SendDlgItemMessageA(hDlg, nID, message, wParam, lParam);
}

TEST(Dialog, ModalExchangeRoundTrip)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                               NULL, NULL));
    CDataDlg dlg(&owner);
    dlg.m_nBold = 7;   // not a check state: shown unchecked

    // The controls are gone once DoModal returns, so the hook copies their state here. The
    // starting values differ from the expected ones, which makes a hook that did not run show up
    // as failures.
    struct Shown
    {
        std::string name, percent, kind, scale;
        LRESULT bold = -1, right = -1, kinds = -1, item = -1, rangeLow = -1, rangeHigh = -1;
        BOOL ownerEnabled = TRUE;
    } shown;
    AutoPress press([&](HWND hDlg) {
        shown.name = ItemText(hDlg, IDC_NAME);
        shown.percent = ItemText(hDlg, IDC_PERCENT);
        shown.kind = ItemText(hDlg, IDC_KIND);
        shown.scale = ItemText(hDlg, IDC_SCALE);
        shown.bold = Send(hDlg, IDC_BOLD, BM_GETCHECK);
        shown.right = Send(hDlg, IDC_RIGHT, BM_GETCHECK);
        shown.kinds = Send(hDlg, IDC_KIND, CB_GETCOUNT);
        shown.item = Send(hDlg, IDC_ITEMS, LB_GETCURSEL);
        // The message packs the range into one value, the upper limit in the low word and the
        // lower limit in the high word: 500 and 10 here. The casts to short keep the sign.
        LRESULT range = Send(hDlg, IDC_SPIN, UDM_GETRANGE);
        shown.rangeLow = (short)HIWORD(range);
        shown.rangeHigh = (short)LOWORD(range);
        shown.ownerEnabled = ::IsWindowEnabled(owner.m_hWnd);

        // What the user changes.
        ::SetDlgItemTextA(hDlg, IDC_NAME, "Grace");
        ::SetDlgItemTextA(hDlg, IDC_PERCENT, " 250 ");
        Send(hDlg, IDC_BOLD, BM_SETCHECK, BST_INDETERMINATE);
        ::CheckRadioButton(hDlg, IDC_LEFT, IDC_RIGHT, IDC_CENTRE);
        // From here to IDOK the hook plays the user. Index 2 of the combo box is "Gamma", index 0
        // of the list is "one", and the spaces around 250 have to be skipped by the parser.
        Send(hDlg, IDC_KIND, CB_SETCURSEL, 2);
        Send(hDlg, IDC_ITEMS, LB_SETCURSEL, 0);
        ::SetDlgItemTextA(hDlg, IDC_SCALE, "2.25");
        AutoPress::Press(hDlg, IDOK);
    });

    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(1, press.Count());
    EXPECT_EQ("Data", press.Captions()[0]);
    EXPECT_EQ(1, dlg.m_nInits);

    EXPECT_EQ("Ada", shown.name);
    EXPECT_EQ("100", shown.percent);
    EXPECT_EQ(BST_UNCHECKED, shown.bold);
    EXPECT_EQ(BST_CHECKED, shown.right);
    EXPECT_EQ(3, shown.kinds);        // from the template's dialog-init data
    EXPECT_EQ("Beta", shown.kind);
    EXPECT_EQ(1, shown.item);
    EXPECT_EQ("1.5", shown.scale);
    EXPECT_EQ(10, shown.rangeLow);
    EXPECT_EQ(500, shown.rangeHigh);
    EXPECT_FALSE(shown.ownerEnabled);  // the owner waits
    EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));

    EXPECT_STREQ("Grace", dlg.m_strName);
    EXPECT_EQ(250, dlg.m_nPercent);
    EXPECT_EQ(BST_INDETERMINATE, dlg.m_nBold);
    EXPECT_EQ(1, dlg.m_nAlign);
    EXPECT_STREQ("Gamma", dlg.m_strKind);
    EXPECT_EQ(0, dlg.m_nItem);
    EXPECT_DOUBLE_EQ(2.25, dlg.m_dScale);
    EXPECT_EQ(nullptr, dlg.m_hWnd);    // gone after DoModal
    EXPECT_EQ(nullptr, dlg.m_spin.m_hWnd);
}

TEST(Dialog, ValidationKeepsTheDialogOpenAndSaysWhy)
{
    struct Case
    {
        const char* name;
        const char* percent;
        UINT nIDPrompt;
        const char* arg1;
        const char* arg2;
    };
    // Each row breaks one rule: 5 and 501 lie just outside 10 to 500, "abc", "12x" and the empty
    // text are not whole numbers, 99999999999 does not fit an int, and "Elevenchars" has 11
    // characters where 10 are allowed.
    const Case cases[] = {
        {"Ada", "5", AFX_IDP_PARSE_INT_RANGE, "10", "500"},
        {"Ada", "501", AFX_IDP_PARSE_INT_RANGE, "10", "500"},
        {"Ada", "abc", AFX_IDP_PARSE_INT, NULL, NULL},
        {"Ada", "12x", AFX_IDP_PARSE_INT, NULL, NULL},
        {"Ada", "99999999999", AFX_IDP_PARSE_INT, NULL, NULL},
        {"Ada", "", AFX_IDP_PARSE_INT, NULL, NULL},
        {"Elevenchars", "100", AFX_IDP_PARSE_STRING_SIZE, "10", NULL},
    };
    for (const Case& c : cases)
    {
        CDataDlg dlg;
        HWND hData = NULL;
        std::string boxText;
        AutoPress press([&](HWND hDlg) {
            // The hook is called for the data dialog first and for the message box second; hData
            // tells the two apart.
            if (hData == NULL)
            {
                hData = hDlg;
                ::SetDlgItemTextA(hDlg, IDC_NAME, c.name);
                ::SetDlgItemTextA(hDlg, IDC_PERCENT, c.percent);
                AutoPress::Press(hDlg, IDOK);
            }
            else
            {
                // The framework's message box about the bad value.
                std::string texts;
                for (HWND h = ::GetWindow(hDlg, GW_CHILD); h != NULL; h = ::GetWindow(h, GW_HWNDNEXT))
                    texts += TextOf(h) + "|";
                boxText = texts;
                AutoPress::Press(hDlg, IDOK);
                // Rejected input leaves the dialog open, so it has to be cancelled for DoModal to
                // return.
                AutoPress::Press(hData, IDCANCEL);   // handled once the box is gone
            }
        });
        EXPECT_EQ(IDCANCEL, dlg.DoModal()) << c.percent;
        EXPECT_EQ(2, press.Count()) << c.percent;   // the dialog, then the box

        // The expected text is built from the same string resources and arguments the framework
        // uses, so rewording a resource does not break the test.
        CString expected;
        if (c.arg2 != NULL)
            AfxFormatString2(expected, c.nIDPrompt, c.arg1, c.arg2);
        else if (c.arg1 != NULL)
            AfxFormatString1(expected, c.nIDPrompt, c.arg1);
        else
            expected.LoadString(c.nIDPrompt);
        EXPECT_FALSE(expected.IsEmpty());
        EXPECT_NE(std::string::npos, boxText.find((LPCTSTR)expected)) << boxText;
    }
}

class CQuickDlg : public CDialog
{
public:
    CQuickDlg() : CDialog(IDD_QUICK) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Ending the dialog here must make DoModal return 7 without entering its loop. A base call
        // after EndDialog would come too late, as the exchange needs the controls.
        EndDialog(7);
        return TRUE;
    }
};

TEST(Dialog, EndedDuringInitialisationOrWithoutTemplate)
{
    AutoPress press(IDCANCEL);   // would end it with IDCANCEL if it ever ran its loop
    CQuickDlg quick;
    EXPECT_EQ(7, quick.DoModal());
    EXPECT_EQ(nullptr, quick.m_hWnd);

    CDialog missing(4242);
    EXPECT_EQ(-1, missing.DoModal());
}

TEST(Dialog, EscapeThroughTheModalLoopsPreTranslation)
{
    // A key posted to a control reaches the dialog's IsDialogMessage in the
    // framework's loop, which turns Escape into IDCANCEL.
    CDataDlg dlg;
    AutoPress press([](HWND hDlg) {
        HWND hEdit = ::GetDlgItem(hDlg, IDC_NAME);
        ::PostMessageA(hEdit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    // Cancel skips the saving exchange, so the member keeps its initial value.
    EXPECT_STREQ("Ada", dlg.m_strName);
}

TEST(Dialog, ModelessLivesUntilDestroyed)
{
    CDataDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_DATA));
    ASSERT_NE(nullptr, dlg.m_hWnd);
    EXPECT_EQ(1, dlg.m_nInits);
    EXPECT_EQ(&dlg, CWnd::FromHandlePermanent(dlg.m_hWnd));
    EXPECT_EQ("Ada", ItemText(dlg.m_hWnd, IDC_NAME));
    // DDX_Control ties the member to the control's window, so the permanent map returns the member
    // itself and not a temporary wrapper.
    EXPECT_EQ(&dlg.m_name, CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, IDC_NAME)));

    // The exchange both ways while it is open.
    ::SetDlgItemTextA(dlg.m_hWnd, IDC_PERCENT, "42");
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(42, dlg.m_nPercent);
    dlg.m_strName = "Lin";
    EXPECT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ("Lin", ItemText(dlg.m_hWnd, IDC_NAME));

    // The handle is kept because DestroyWindow clears it in the object, which itself lives on the
    // stack until the test ends.
    HWND hWnd = dlg.m_hWnd;
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(nullptr, dlg.m_name.m_hWnd);

    CDialog missing;
    EXPECT_FALSE(missing.Create(4242));
}

// Dialog-init data as a resource brings it: every record is checked
// against what the block holds.
class CInitProbe : public CDataDlg
{
public:
    using CDialog::ExecuteDlgInit;
};

// A record is an eight-byte header, control id at 0, message at 2 and length at 4, followed by the
// text. The stated length is separate from the real one so that a case can claim more data than it
// has.
std::vector<BYTE> InitRecord(WORD nIDC, WORD nMsg, DWORD dwLen, const char* text, size_t nText)
{
    BYTE header[8];
    memcpy(header, &nIDC, 2);
    memcpy(header + 2, &nMsg, 2);
    memcpy(header + 4, &dwLen, 4);
    std::string bytes((const char*)header, sizeof(header));
    bytes.append(text, nText);
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

TEST(Dialog, DialogInitDataIsCheckedRecordByRecord)
{
    CInitProbe dlg;
    ASSERT_TRUE(dlg.Create(IDD_DATA));
    struct Case
    {
        const char* what;
        std::vector<BYTE> data;
        BOOL bExpected;
        int nAdded;
    };
    // A control id of zero ends the list.
    std::vector<BYTE> end = {0, 0};
    auto cat = [](std::vector<BYTE> a, const std::vector<BYTE>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Accepted records either add one string or are skipped. FALSE is expected where the block
    // contradicts itself: six bytes where a header needs eight, or a length far beyond the four
    // bytes that follow.
    const Case cases[] = {
        {"one record", cat(InitRecord(IDC_KIND, 0x0403, 6, "Delta", 6), end), TRUE, 1},
        {"text without terminator", cat(InitRecord(IDC_KIND, 0x0403, 3, "Eps", 3), end), TRUE, 1},
        {"no end marker", InitRecord(IDC_KIND, 0x0403, 4, "Zet", 4), TRUE, 1},
        {"other message skipped", cat(InitRecord(IDC_KIND, 0x1234, 2, "x", 2), end), TRUE, 0},
        {"empty", {}, TRUE, 0},
        {"header cut short", {0xEF, 0x03, 0x03, 0x04, 0x06, 0x00}, FALSE, 0},
        {"length past the end", InitRecord(IDC_KIND, 0x0403, 0x7FFFFFF0, "Eta", 4), FALSE, 0},
        {"unknown control skipped", cat(InitRecord(4242, 0x0403, 4, "Tau", 4), end), TRUE, 0},
    };
    for (const Case& c : cases)
    {
        // All cases go to the same open dialog, so strings pile up in the combo box and each case
        // checks the difference.
        int nBefore = (int)dlg.SendDlgItemMessage(IDC_KIND, CB_GETCOUNT);
        std::vector<BYTE> data = c.data;
        EXPECT_EQ(c.bExpected, dlg.ExecuteDlgInit(data.empty() ? NULL : data.data(), (DWORD)data.size()))
            << c.what;
        EXPECT_EQ(c.nAdded, (int)dlg.SendDlgItemMessage(IDC_KIND, CB_GETCOUNT) - nBefore) << c.what;
    }
    dlg.DestroyWindow();
}

// A dialog template built in memory (no resource).
TEST(Dialog, IndirectTemplate)
{
    // The three words directly after the header stand for menu, window class and title; zero means
    // none, default and empty. With no DS_SETFONT in the style no font data may follow.
    struct
    {
        DLGTEMPLATE dt;
        WORD menu, cls, title;
    } tmpl;
    memset(&tmpl, 0, sizeof(tmpl));
    tmpl.dt.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    tmpl.dt.cx = 100;
    tmpl.dt.cy = 50;

    CDialog dlg;
    // The dialog keeps a pointer to the template, so tmpl has to outlive DoModal.
    dlg.InitModalIndirect(&tmpl.dt);
    AutoPress press(IDCANCEL);
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(1, press.Count());
}

} // namespace
