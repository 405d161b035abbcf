// The annotation property sheet, the base of its pages and the small
// dialogs of the annotation tools and the view.
#include "AnnPropSheet.h"
#include "ClassLib.h"
#include "AnnotationPagesRes.h"

// The profile is reached through the application object. Without one, the caller gets its own
// default, just as it does for an entry that doesn't exist.
int WINAPI AnnotationProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault)
{
    CWinApp* pApp = AfxGetApp();
    return pApp != NULL ? (int)pApp->GetProfileInt(lpszSection, lpszEntry, nDefault) : nDefault;
}

CString WINAPI AnnotationProfileString(const char* lpszSection, const char* lpszEntry,
                                       const char* lpszDefault)
{
    CWinApp* pApp = AfxGetApp();
    // The default is wrapped in a CString so that both branches of the conditional have the same
    // type.
    return pApp != NULL ? pApp->GetProfileString(lpszSection, lpszEntry, lpszDefault)
                        : CString(lpszDefault);
}

// Returns FALSE both when there is no application object and when the write fails; the test comes
// first, so a null pointer is never used.
BOOL WINAPI AnnotationWriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue)
{
    CWinApp* pApp = AfxGetApp();
    return pApp != NULL && pApp->WriteProfileInt(lpszSection, lpszEntry, nValue);
}

// A NULL lpszValue is passed on and makes CWinApp delete the entry. SaveStampList relies on this
// to remove leftover keys.
BOOL WINAPI AnnotationWriteProfileString(const char* lpszSection, const char* lpszEntry,
                                         const char* lpszValue)
{
    CWinApp* pApp = AfxGetApp();
    return pApp != NULL && pApp->WriteProfileString(lpszSection, lpszEntry, lpszValue);
}

// ---------------------------------------------------------------------------
// CAnnPropSheet

IMPLEMENT_DYNAMIC(CAnnPropSheet, CPropertySheet)

CAnnPropSheet::CAnnPropSheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    // Construct loads the caption string, so it runs in the body, after the switch. Passing
    // nIDCaption to the base constructor would load it before the switch was in place.
    CCodexResourceSwitch resources(RUNTIME_CLASS(CAnnPropPage));
    Construct(nIDCaption, pParentWnd, iSelectPage);
}

CAnnPropSheet::CAnnPropSheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage)
{
}

CAnnPropSheet::~CAnnPropSheet() {}

// The base class must run first, because it sets up the buttons that are looked up here. A button
// that isn't found is left out.
BOOL CAnnPropSheet::OnInitDialog()
{
    BOOL bResult = CPropertySheet::OnInitDialog();
    CWnd* pApply = GetDlgItem(ID_APPLY_NOW);
    if (pApply != NULL)
    {
        pApply->ShowWindow(SW_HIDE);
        pApply->EnableWindow(FALSE);
    }
    // OK and Cancel move right by the distance between them: where Cancel
    // and Apply stood.
    CWnd* pOK = GetDlgItem(IDOK);
    CWnd* pCancel = GetDlgItem(IDCANCEL);
    if (pOK != NULL && pCancel != NULL)
    {
        CRect ok, cancel;
        pOK->GetWindowRect(&ok);
        pCancel->GetWindowRect(&cancel);
        // GetWindowRect gives screen coordinates, but SetWindowPos places a child window in its
        // parent's client coordinates.
        ScreenToClient(&ok);
        ScreenToClient(&cancel);
        // With OK at 100 and Cancel at 180, dx is 80: OK moves to 180 and Cancel to 260. Both
        // positions were read before either button moves.
        int dx = cancel.left - ok.left;
        pOK->SetWindowPos(NULL, ok.left + dx, ok.top, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        pCancel->SetWindowPos(NULL, cancel.left + dx, cancel.top, 0, 0,
                              SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return bResult;
}

// ---------------------------------------------------------------------------
// CAnnPropPage

IMPLEMENT_SERIAL(CAnnPropPage, CPropertyPage, 1)

BEGIN_MESSAGE_MAP(CAnnPropPage, CPropertyPage)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CAnnPropPage::CAnnPropPage()
    : m_bModified(FALSE), m_bDefaults(TRUE), m_dwHelpContext(0), m_bLoading(FALSE)
{
}

CAnnPropPage::CAnnPropPage(UINT nIDTemplate, UINT nIDCaption)
    : m_bModified(FALSE), m_bDefaults(TRUE), m_dwHelpContext(0), m_bLoading(FALSE)
{
    ConstructFromLibrary(MAKEINTRESOURCE(nIDTemplate), nIDCaption);
}

CAnnPropPage::CAnnPropPage(LPCTSTR lpszTemplateName, UINT nIDCaption)
    : m_bModified(FALSE), m_bDefaults(TRUE), m_dwHelpContext(0), m_bLoading(FALSE)
{
    ConstructFromLibrary(lpszTemplateName, nIDCaption);
}

CAnnPropPage::~CAnnPropPage() {}

// The dialog template and the caption are looked up through the current resource handle, so the
// switch must be in force while Construct runs. Both constructors with a template come through
// here for that reason.
void CAnnPropPage::ConstructFromLibrary(LPCTSTR lpszTemplateName, UINT nIDCaption)
{
    CCodexResourceSwitch resources(RUNTIME_CLASS(CAnnPropPage));
    Construct(lpszTemplateName, nIDCaption);
}

// Keeps the page's own flag beside the sheet's. OnOK decides by m_bModified whether the defaults
// are written, so derived pages must report changes through this method.
void CAnnPropPage::SetModified(BOOL bChanged)
{
    m_bModified = bChanged;
    CPropertyPage::SetModified(bChanged);
}

// Derived pages create their run-time controls first and then call this, since UpdateDataX(FALSE)
// fills them. m_bLoading is on during the filling, so handlers that test it don't take those
// notifications for changes by the user.
BOOL CAnnPropPage::OnInitDialog()
{
    BOOL bResult = CDialog::OnInitDialog();
    m_bLoading = TRUE;
    UpdateDataX(FALSE);
    m_bLoading = FALSE;
    return bResult;
}

// Runs when the user leaves the page, and for the active page before OK is applied. The result of
// UpdateDataX is ignored, so the page can always be left.
BOOL CAnnPropPage::OnKillActive()
{
    UpdateDataX(TRUE);
    return TRUE;
}

// The profile is written only if something changed and the page edits defaults. Clearing the flag
// afterwards prevents a second write if OnOK is called again without a new change.
void CAnnPropPage::OnOK()
{
    if (m_bModified && m_bDefaults)
    {
        WriteDataToFile();
        m_bModified = FALSE;
    }
    CPropertyPage::OnOK();
}

void CAnnPropPage::OnHelp()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
        pApp->WinHelp(m_dwHelpContext, HELP_CONTEXT);
}

void CAnnPropPage::WriteDataToFile() {}

BOOL CAnnPropPage::UpdateDataX(BOOL)
{
    return FALSE;
}

// Returns the control's place in the page's client coordinates, ready for Create. Removing the
// placeholder frees its ID for the control that replaces it. If there is no such control, rect is
// left as it was.
BOOL CAnnPropPage::TakePlaceholder(UINT nID, CRect& rect, BOOL bRemove)
{
    CWnd* pPlaceholder = GetDlgItem(nID);
    if (pPlaceholder == NULL)
        return FALSE;
    pPlaceholder->GetWindowRect(&rect);
    ScreenToClient(&rect);
    if (bRemove)
        pPlaceholder->DestroyWindow();
    return TRUE;
}

// The tab order of a dialog follows the z-order of its controls. A control created at run time
// would otherwise come out of turn, and the label's access key would lead to another control.
void CAnnPropPage::PlaceAfter(CWnd* pControl, UINT nAfter)
{
    CWnd* pParent = pControl->GetParent();
    CWnd* pAfter = pParent != NULL ? pParent->GetDlgItem(nAfter) : NULL;
    if (pAfter != NULL)
        pControl->SetWindowPos(pAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

BOOL CAnnPropPage::CreatePalette(CColorPalette& palette, UINT nFrame, UINT nID)
{
    CRect rect;
    // The frame is kept, unlike the other placeholders, because the palette lies inside it and is
    // placed after it in the tab order.
    if (!TakePlaceholder(nFrame, rect, FALSE))
        return FALSE;
    rect.OffsetRect(0, 15);
    rect.DeflateRect(8, 7);
    if (!palette.Create(NULL, NULL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, this, nID))
        return FALSE;
    PlaceAfter(&palette, nFrame);
    return TRUE;
}

BOOL CAnnPropPage::CreateSample(CDrawSample& sample, UINT nPlaceholder)
{
    CRect rect;
    if (!TakePlaceholder(nPlaceholder, rect, TRUE))
        return FALSE;
    return sample.Create(NULL, NULL, WS_CHILD | WS_VISIBLE | WS_BORDER, rect, this, nPlaceholder);
}

void CAnnPropPage::Abandon()
{
    // The sheet, not the page, is the window that can close: it ends as if
    // cancelled.
    CWnd* pSheet = GetParent();
    // The message is posted, not sent, because Abandon is called while the page is still in
    // OnInitDialog; the sheet closes once that has returned.
    if (pSheet != NULL)
        pSheet->PostMessage(WM_CLOSE);
}

// ---------------------------------------------------------------------------
// Dialogs

IMPLEMENT_DYNAMIC(CTextDialog, CDialog)

CTextDialog::CTextDialog(UINT nIDTemplate, UINT nIDEdit, CString& text, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_nIDEdit(nIDEdit), m_text(text)
{
}

BOOL CTextDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    // The focus is set here, so the method returns FALSE; TRUE would let the dialog manager move
    // it to the first control in the tab order.
    GotoDlgCtrl(GetDlgItem(m_nIDEdit));
    return FALSE;
}

// On OK the edit text goes into m_text, which stands for the string the derived class passed in.
// That is why OnAdd of the stamp page can read dlg.m_strText after DoModal.
void CTextDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, m_nIDEdit, m_text);
}

// The base class is constructed before m_strURL, so the CTextDialog constructor may only bind the
// string it gets and must not read it. CDlgRubberStamp depends on the same rule.
IMPLEMENT_DYNAMIC(CDlgHyperlink, CTextDialog)

CDlgHyperlink::CDlgHyperlink(CWnd* pParent)
    : CTextDialog(IDD_HYPERLINK_URL, IDC_URL_TEXT, m_strURL, pParent)
{
}

IMPLEMENT_DYNAMIC(CDlgRubberStamp, CTextDialog)

CDlgRubberStamp::CDlgRubberStamp(CWnd* pParent)
    : CTextDialog(IDD_RUBBERSTAMP_TEXT, IDC_STAMP_TEXT, m_strText, pParent)
{
}

IMPLEMENT_DYNAMIC(CDlgZoom, CDialog)

CDlgZoom::CDlgZoom(CWnd* pParent) : CDialog(IDD_ZOOM, pParent), m_nZoom(0) {}

BOOL CDlgZoom::OnInitDialog()
{
    CDialog::OnInitDialog();
    CSpinButtonCtrl* pSpin = (CSpinButtonCtrl*)GetDlgItem(IDC_ZOOM_SPIN);
    if (pSpin != NULL)
        pSpin->SetRange(nMinZoom, nMaxZoom);
    return TRUE;
}

void CDlgZoom::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_ZOOM_PERCENT, m_nZoom);
    // The check directly follows its DDX_Text, because a failed check returns the focus to the
    // control exchanged last. A value outside the limits keeps the dialog open.
    DDV_MinMaxInt(pDX, m_nZoom, nMinZoom, nMaxZoom);
}
