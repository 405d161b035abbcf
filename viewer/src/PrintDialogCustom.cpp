// The viewer's print dialog.
#include "PrintDialogCustom.h"

#include "ClassLib.h"
#include <afxdll.h>
#include "../../resources/include/PageBarRes.h"

#include <dlgs.h>

IMPLEMENT_DYNAMIC(CPrintDialogCustom, CPrintDialog)

BEGIN_MESSAGE_MAP(CPrintDialogCustom, CPrintDialog)
    ON_BN_CLICKED(IDC_PRINT_IMAGE, OnPrintImage)
    ON_BN_CLICKED(IDC_PRINT_TEXT, OnPrintText)
    ON_BN_CLICKED(IDC_PRINT_ANNOTATIONS, OnAnnotations)
    ON_BN_CLICKED(IDC_PRINT_BACKGROUND, OnBackground)
    ON_BN_CLICKED(pshHelp, OnPrintHelp)
END_MESSAGE_MAP()

CPrintDialogCustom::CPrintDialogCustom(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
    : CPrintDialog(bPrintSetupOnly, dwFlags, pParentWnd), m_nPrintWhat(PrintImage),
      m_nAnnotations(1), m_nBackground(BackgroundKept), m_nBackgroundAvailable(1),
      m_nRangeChoice(-1), m_nFromPage(0), m_nToPage(0), m_bBackgroundShown(FALSE)
{
}

void CPrintDialogCustom::UseTemplate()
{
    // The module that holds it along the resource chain: the dialog call
    // looks in that module only.
    CCodexResourceSwitch resources(RUNTIME_CLASS(CPrintDialogCustom));
    m_pd.hInstance = AfxFindResourceHandle(MAKEINTRESOURCE(IDD_PRINT_CUSTOM), RT_DIALOG);
    m_pd.lpPrintTemplateName = MAKEINTRESOURCE(IDD_PRINT_CUSTOM);
    m_pd.Flags |= PD_ENABLEPRINTTEMPLATE;
}

void CPrintDialogCustom::DoDataExchange(CDataExchange* pDX)
{
    CPrintDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_PRINT_IMAGE, m_nPrintWhat);
    DDX_Check(pDX, IDC_PRINT_ANNOTATIONS, m_nAnnotations);
    // Only a box that is shown: a hidden one keeps the view's value (3: no
    // page has a setting).
    if (m_bBackgroundShown)
        DDX_Check(pDX, IDC_PRINT_BACKGROUND, m_nBackground);
    DDX_Radio(pDX, rad1, m_nRangeChoice);
    DDX_Text(pDX, edt1, m_nFromPage);
    DDX_Text(pDX, edt2, m_nToPage);
}

BOOL CPrintDialogCustom::OnInitDialog()
{
    CPrintDialog::OnInitDialog();
    // Copies and collation are the printer's: their controls go.
    static const int copies[] = {grp2, stc5, ico3, edt3};
    for (int id : copies)
    {
        CWnd* pControl = GetDlgItem(id);
        if (pControl == NULL)
            continue;
        pControl->ShowWindow(SW_HIDE);
        pControl->EnableWindow(FALSE);
        if (id == edt3)
            pControl->ModifyStyle(ES_NUMBER, 0);
    }
    // The background box only where the pages have a setting at all; 3
    // means none has one, which no check box state can show.
    CWnd* pBackground = GetDlgItem(IDC_PRINT_BACKGROUND);
    if (pBackground != NULL)
    {
        m_bBackgroundShown = m_nBackgroundAvailable != 0 && m_nBackground != BackgroundNone;
        if (m_bBackgroundShown)
            pBackground->ModifyStyle(BS_TYPEMASK, BS_AUTO3STATE);
        else
        {
            pBackground->ShowWindow(SW_HIDE);
            pBackground->EnableWindow(FALSE);
        }
    }
    m_nFromPage = m_pd.nFromPage;
    m_nToPage = m_pd.nToPage;
    m_nRangeChoice = 0;
    UpdateData(FALSE);
    return TRUE;
}

void CPrintDialogCustom::OnPrintImage()
{
    CheckRadioButton(IDC_PRINT_IMAGE, IDC_PRINT_TEXT, IDC_PRINT_IMAGE);
    m_nPrintWhat = PrintImage;
}

void CPrintDialogCustom::OnPrintText()
{
    CheckRadioButton(IDC_PRINT_IMAGE, IDC_PRINT_TEXT, IDC_PRINT_TEXT);
    m_nPrintWhat = PrintText;
}

void CPrintDialogCustom::OnAnnotations()
{
    UINT nState = IsDlgButtonChecked(IDC_PRINT_ANNOTATIONS);
    if (nState <= 1)
        m_nAnnotations = (int)nState;
    CheckDlgButton(IDC_PRINT_ANNOTATIONS, (UINT)m_nAnnotations);
}

void CPrintDialogCustom::OnBackground()
{
    // Once clicked the box toggles between removed and kept: "pages
    // differ" can only be where it starts.
    UINT nState = IsDlgButtonChecked(IDC_PRINT_BACKGROUND);
    m_nBackground = nState == 1 ? BackgroundKept : BackgroundRemoved;
    CheckDlgButton(IDC_PRINT_BACKGROUND, (UINT)m_nBackground);
}

void CPrintDialogCustom::OnPrintHelp()
{
    AfxGetApp()->WinHelp(HELP_CONTEXT_PRINT, HELP_CONTEXT);
}
