// Property sheets and pages over the system's property-sheet control; the
// modal sheet runs modeless in the framework's own modal loop.
#include "afximpl.h"
#include <afxdlgs.h>

// Wraps the system's property-sheet control so that a sheet and its pages act as framework
// windows. A sheet collects page pointers, copies their records into one array and passes it to
// PropertySheetA, while creation hooks tie the new windows to the sheet and page objects. The
// control then notifies the pages, whose OnNotify turns the codes into virtual calls and hands the
// answers back. DoModal also creates a modeless sheet and loops until the control has no current
// page. The records point to the page objects and their captions, so pages must outlive the
// sheet's window.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

// Called by the sheet right before it creates a page's window: the page
// object takes the window from its first message on.
UINT CALLBACK PropPageCallback(HWND, UINT message, LPPROPSHEETPAGE pPropPage)
{
    // lParam is the page object, put there by CommonConstruct. A page that already has a window is
    // not hooked again.
    if (message == PSPCB_CREATE && pPropPage != NULL && pPropPage->lParam != 0)
    {
        CPropertyPage* pPage = (CPropertyPage*)pPropPage->lParam;
        if (pPage->m_hWnd == NULL)
            AfxHookWindowCreate(pPage);
    }
    // Nonzero lets the control create the page; zero would prevent it.
    return TRUE;
}

INT_PTR CALLBACK PropPageDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
    {
        // When the hook missed the window, the record the sheet passes
        // names the page.
        AFX_THREAD_STATE* pState = AfxGetThreadState();
        if (CWnd::FromHandlePermanent(hWnd) == NULL && lParam != 0)
        {
            CPropertyPage* pPage = (CPropertyPage*)((LPPROPSHEETPAGE)lParam)->lParam;
            if (pPage != NULL && pPage->m_hWnd == NULL)
                pPage->SubclassWindow(hWnd);
        }
        // The creation hook comes off only when no object is still waiting for its window.
        if (pState->m_pWndInit == NULL)
            AfxUnhookWindowCreate();
    }
    return AfxDlgProc(hWnd, message, wParam, lParam);
}

} // namespace

// ---------------------------------------------------------------------------
// Pages

CPropertyPage::CPropertyPage()
{
    CommonConstruct(NULL, 0);
}

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
{
    CommonConstruct(MAKEINTRESOURCE(nIDTemplate), nIDCaption);
}

CPropertyPage::CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption)
{
    CommonConstruct(lpszTemplateName, nIDCaption);
}

// Starts the page over: m_psp is zeroed and filled again, so flags set in it earlier are lost.
void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption)
{
    CommonConstruct(MAKEINTRESOURCE(nIDTemplate), nIDCaption);
}

void CPropertyPage::Construct(LPCTSTR lpszTemplateName, UINT nIDCaption)
{
    CommonConstruct(lpszTemplateName, nIDCaption);
}

// The template name is kept as a pointer, so the string of a named template must stay valid until
// the page's window has been created.
void CPropertyPage::CommonConstruct(LPCTSTR lpszTemplateName, UINT nIDCaption)
{
    memset(&m_psp, 0, sizeof(m_psp));
    m_psp.dwSize = sizeof(m_psp);
    m_psp.dwFlags = PSP_USECALLBACK;
    m_psp.pfnDlgProc = &PropPageDlgProc;
    m_psp.pfnCallback = &PropPageCallback;
    // The way back from the control's record to this object, used by PropPageCallback and
    // PropPageDlgProc.
    m_psp.lParam = (LPARAM)this;
    m_lpszTemplateName = lpszTemplateName;
    if (lpszTemplateName != NULL)
    {
        // The module is fixed now, under the resource handle current at
        // construction.
        m_psp.hInstance = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
        m_psp.pszTemplate = lpszTemplateName;
        if (IS_INTRESOURCE(lpszTemplateName))
            m_nIDHelp = LOWORD((DWORD_PTR)lpszTemplateName);
    }
    if (nIDCaption != 0)
    {
        m_strCaption.LoadString(nIDCaption);
        // Only the flag is set here. BuildPropPageArray or AddPage fills in pszTitle later, since
        // changing m_strCaption can move its buffer.
        m_psp.dwFlags |= PSP_USETITLE;
    }
    m_bFirstSetActive = TRUE;
}

CPropertyPage::~CPropertyPage() {}

// For a page whose changes can no longer be undone: the control turns its Cancel button into
// Close.
void CPropertyPage::CancelToClose()
{
    HWND hWndSheet = ::GetParent(m_hWnd);
    if (hWndSheet != NULL)
        ::SendMessageA(hWndSheet, PSM_CANCELTOCLOSE, 0, 0);
}

// Tells the control whether this page has changes to apply, which decides the state of the Apply
// button.
void CPropertyPage::SetModified(BOOL bChanged)
{
    HWND hWndSheet = ::GetParent(m_hWnd);
    if (m_hWnd == NULL || hWndSheet == NULL)
        return;
    ::SendMessageA(hWndSheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, (WPARAM)m_hWnd, 0);
}

// The control passes both values to its pages in turn until one answers nonzero. Without a sheet
// the answer is 0.
LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam)
{
    HWND hWndSheet = ::GetParent(m_hWnd);
    return hWndSheet != NULL ? ::SendMessageA(hWndSheet, PSM_QUERYSIBLINGS, wParam, lParam) : 0;
}

BOOL CPropertyPage::OnSetActive()
{
    // The first time OnInitDialog has just filled the controls.
    if (m_bFirstSetActive)
        m_bFirstSetActive = FALSE;
    else
        UpdateData(FALSE);
    return TRUE;
}

// Reads the controls into the members when the page is left and also before OK or Apply. If
// validation fails, FALSE becomes a nonzero answer in OnNotify and the page stays.
BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}

void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

// Calls OnOK, so a page that overrides only OnOK is served by both OK and Apply. OnKillActive has
// moved the data by then.
BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
// 0 lets the wizard move as usual, -1 keeps the current page, and a page's template id jumps to
// that page.
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

BOOL CPropertyPage::PreTranslateMessage(MSG*)
{
    // The sheet does the dialog keys for all its pages.
    return FALSE;
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The base class goes first, so a notification it handles does not reach the virtual methods
    // below.
    if (CDialog::OnNotify(wParam, lParam, pResult))
        return TRUE;

    NMHDR* pNMHDR = (NMHDR*)lParam;
    if (pNMHDR->hwndFrom != ::GetParent(m_hWnd))
        return FALSE;   // only the sheet's own notifications
    LRESULT lResult = 0;
    // The control does not take TRUE for yes, hence the conversions: when OnKillActive returns
    // TRUE the answer is 0, and when it refuses, 1; a refusing OnSetActive gives -1.
    switch (pNMHDR->code)
    {
    case PSN_SETACTIVE:
        lResult = OnSetActive() ? 0 : -1;
        break;
    case PSN_KILLACTIVE:
        lResult = !OnKillActive();
        break;
    case PSN_APPLY:
        // A refusal keeps the sheet open and does not change the page.
        lResult = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        break;
    case PSN_RESET:
        OnReset();
        break;
    case PSN_QUERYCANCEL:
        lResult = !OnQueryCancel();
        break;
    case PSN_WIZNEXT:
        lResult = OnWizardNext();
        break;
    case PSN_WIZBACK:
        lResult = OnWizardBack();
        break;
    case PSN_WIZFINISH:
        lResult = !OnWizardFinish();
        break;
    case PSN_HELP:
        // Help becomes the ID_HELP command, the one BuildPropPageArray looked for when it gave the
        // page its button.
        SendMessage(WM_COMMAND, ID_HELP);
        break;
    default:
        return FALSE;
    }
    // The sheet reads the answer from the message's result (and from the
    // dialog's result field, where the system's pages keep it).
    ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, lResult);
    *pResult = lResult;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Sheets

CPropertySheet::CPropertySheet()
{
    CommonConstruct(NULL, 0);
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    CommonConstruct(pParentWnd, iSelectPage);
    m_strCaption.LoadString(nIDCaption);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    CommonConstruct(pParentWnd, iSelectPage);
    m_strCaption = pszCaption;
}

// For a sheet made with the default constructor. The page list, flags and page array are left
// alone, so pages added earlier stay.
void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    m_psh.nStartPage = iSelectPage;
    m_pParentWnd = pParentWnd;
    m_strCaption.LoadString(nIDCaption);
}

void CPropertySheet::Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    m_psh.nStartPage = iSelectPage;
    m_pParentWnd = pParentWnd;
    m_strCaption = pszCaption;
}

void CPropertySheet::CommonConstruct(CWnd* pParentWnd, UINT iSelectPage)
{
    memset(&m_psh, 0, sizeof(m_psh));
    m_psh.dwSize = sizeof(m_psh);
    m_psh.dwFlags = PSH_PROPSHEETPAGE;
    m_psh.nStartPage = iSelectPage;
    m_pParentWnd = pParentWnd;
    m_bModeless = FALSE;
    // Must be NULL before the first BuildPropPageArray, which deletes the previous array.
    m_pPageArray = NULL;
}

CPropertySheet::~CPropertySheet()
{
    // The window goes first, while the array m_psh points to still exists.
    DestroyWindow();
    delete[] m_pPageArray;
}

// Runs anew for each DoModal or Create, so captions and pages changed since the last time are
// picked up.
void CPropertySheet::BuildPropPageArray()
{
    delete[] m_pPageArray;
    int nPages = (int)m_pages.GetSize();
    m_pPageArray = new PROPSHEETPAGE[nPages > 0 ? nPages : 1];
    BOOL bHelp = FALSE;
    for (int i = 0; i < nPages; i++)
    {
        CPropertyPage* pPage = m_pages[i];
        pPage->m_psp.pszTitle = pPage->m_strCaption;
        // A page that handles ID_HELP gets the sheet's Help button.
        AFX_CMDHANDLERINFO info = {NULL, NULL};
        // Given an info structure, OnCmdMsg only looks for a handler and does not run it. The
        // target test leaves out handlers that routing found in another object.
        if (pPage->OnCmdMsg(ID_HELP, CN_COMMAND, NULL, &info) && info.pTarget == pPage)
        {
            pPage->m_psp.dwFlags |= PSP_HASHELP;
            bHelp = TRUE;
        }
        // The page's window will be created again, so its first activation once more follows
        // OnInitDialog.
        pPage->m_bFirstSetActive = TRUE;
        // This is a copy, so it comes after the title and the help flag are set; later changes to
        // m_psp do not reach the array.
        m_pPageArray[i] = pPage->m_psp;
    }
    m_psh.ppsp = m_pPageArray;
    m_psh.nPages = (UINT)nPages;
    m_psh.dwFlags |= PSH_PROPSHEETPAGE;
    if (bHelp)
        m_psh.dwFlags |= PSH_HASHELP;
    m_psh.pszCaption = m_strCaption;
    m_psh.hInstance = AfxGetResourceHandle();
}

// Returns -1 when the sheet could not be shown, otherwise m_nModalResult.
int CPropertySheet::DoModal()
{
    if (m_hWnd != NULL || m_pages.GetSize() == 0)
        return -1;
    AfxInitCommonControls();
    BuildPropPageArray();
    // With this flag PropertySheetA returns the window at once instead of looping itself.
    // m_bModeless stays FALSE so that EndDialog can tell the two uses apart.
    m_psh.dwFlags |= PSH_MODELESS;
    m_bModeless = FALSE;

    // The owner (and its top-level window) waits while the sheet runs.
    HWND hWndTop = NULL;
    HWND hWndParent = CWnd::GetSafeOwner(m_pParentWnd, &hWndTop)->GetSafeHwnd();
    m_psh.hwndParent = hWndParent;
    // Remembers whether the owner was disabled here; one that was disabled before is not enabled
    // by this flag later.
    BOOL bEnableParent = FALSE;
    if (hWndParent != NULL && ::IsWindowEnabled(hWndParent))
    {
        ::EnableWindow(hWndParent, FALSE);
        bEnableParent = TRUE;
    }

    // Stands when the sheet ends without a recorded button, which then counts as Cancel.
    m_nModalResult = IDCANCEL;
    AfxHookWindowCreate(this);
    HWND hWnd = (HWND)::PropertySheetA(&m_psh);
    AfxUnhookWindowCreate();
    int nResult = -1;
    // m_hWnd equals the returned handle only if the creation hook attached the window to this
    // object.
    if (hWnd != NULL && hWnd != (HWND)-1 && m_hWnd == hWnd)
    {
        // Runs until OK or Cancel end the sheet (it has no page then).
        m_nFlags |= WF_CONTINUEMODAL;
        RunModalLoop(MLF_SHOWONIDLE);
        nResult = m_nModalResult;
    }
    m_nFlags &= ~WF_CONTINUEMODAL;

    if (bEnableParent)
        ::EnableWindow(hWndParent, TRUE);
    if (hWndTop != NULL)
        ::EnableWindow(hWndTop, TRUE);
    // The owner is enabled and made active before the sheet is destroyed; with a disabled owner,
    // Windows would activate some other window.
    if (hWndParent != NULL && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(hWndParent);
    DestroyWindow();
    return nResult;
}

// Returns while the sheet is still showing, so the object must live on: its destructor destroys
// the window.
BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle)
{
    if (m_hWnd != NULL)
        return FALSE;
    AfxInitCommonControls();
    BuildPropPageArray();
    m_psh.dwFlags |= PSH_MODELESS;
    m_bModeless = TRUE;
    if (pParentWnd != NULL)
        m_pParentWnd = pParentWnd;
    m_psh.hwndParent = m_pParentWnd->GetSafeHwnd();

    AfxHookWindowCreate(this);
    HWND hWnd = (HWND)::PropertySheetA(&m_psh);
    AfxUnhookWindowCreate();
    if (hWnd == NULL || hWnd == (HWND)-1 || m_hWnd != hWnd)
        return FALSE;
    // -1 keeps the style the control chose; another value replaces it as a whole.
    if (dwStyle != (DWORD)-1)
        ::SetWindowLongA(m_hWnd, GWL_STYLE, (LONG)dwStyle);
    if (dwExStyle != 0)
        ModifyStyleEx(0, dwExStyle);
    return TRUE;
}

BOOL CPropertySheet::ContinueModal()
{
    if (!CWnd::ContinueModal())
        return FALSE;
    // OK and Cancel leave the sheet without a current page.
    return ::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0) != 0;
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Remember how the sheet was ended; the system does the ending.
    if (HIWORD(wParam) == BN_CLICKED)
        switch (LOWORD(wParam))
        {
        case IDOK:
        case ID_WIZFINISH:
            // Only a note: if a page refuses OK the sheet stays, and a later Cancel overwrites it.
            m_nModalResult = IDOK;
            break;
        case IDCANCEL:
            m_nModalResult = IDCANCEL;
            break;
        }
    return CWnd::OnCommand(wParam, lParam);
}

// Takes WM_INITDIALOG from the message map to the virtual OnInitDialog, which a derived sheet can
// override.
LRESULT CPropertySheet::HandleInitDialog(WPARAM, LPARAM)
{
    return OnInitDialog();
}

BOOL CPropertySheet::OnInitDialog()
{
    // Default runs the control's own handling, so an override should call this first and then work
    // on the sheet's controls.
    return (BOOL)Default();
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    // Pages answer FALSE in their own PreTranslateMessage, so dialog keys such as Tab and Esc
    // arrive here. TRUE keeps a handled message from being dispatched again.
    if (m_hWnd != NULL && ::SendMessageA(m_hWnd, PSM_ISDIALOGMESSAGE, 0, (LPARAM)pMsg))
        return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

// Without a window this only extends the list that BuildPropPageArray reads later. With one, the
// page is also handed to the control.
void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    if (pPage == NULL)
        return;
    m_pages.Add(pPage);
    if (m_hWnd != NULL)
    {
        pPage->m_psp.pszTitle = pPage->m_strCaption;
        HPROPSHEETPAGE hPage = ::CreatePropertySheetPageA(&pPage->m_psp);
        if (hPage == NULL || !::SendMessageA(m_hWnd, PSM_ADDPAGE, 0, (LPARAM)hPage))
        {
            // A handle the control did not take must be destroyed here. The list entry goes as
            // well, so that its indexes keep matching the tabs.
            if (hPage != NULL)
                ::DestroyPropertySheetPage(hPage);
            m_pages.RemoveAt(m_pages.GetSize() - 1);
        }
    }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage)
{
    int nPage = GetPageIndex(pPage);
    if (nPage >= 0)
        RemovePage(nPage);
}

// Takes the page off the sheet but does not delete the page object.
void CPropertySheet::RemovePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return;
    if (m_hWnd != NULL)
        ::SendMessageA(m_hWnd, PSM_REMOVEPAGE, (WPARAM)nPage, 0);
    m_pages.RemoveAt(nPage);
}

int CPropertySheet::GetPageCount() const { return (int)m_pages.GetSize(); }

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[nPage] : NULL;
}

// Gives -1 for a page not in the list, which makes RemovePage do nothing and SetActivePage return
// FALSE.
int CPropertySheet::GetPageIndex(CPropertyPage* pPage)
{
    for (int i = 0; i < GetPageCount(); i++)
        if (m_pages[i] == pPage)
            return i;
    return -1;
}

// Without a window this is the page that would open first, or NULL when the start index is out of
// range.
CPropertyPage* CPropertySheet::GetActivePage() const
{
    if (m_hWnd == NULL)
        return GetPage((int)m_psh.nStartPage);
    HWND hWndPage = (HWND)::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0);
    return DYNAMIC_DOWNCAST(CPropertyPage, CWnd::FromHandlePermanent(hWndPage));
}

// Gives -1 when the control has no tab control to ask.
int CPropertySheet::GetActiveIndex() const
{
    if (m_hWnd == NULL)
        return (int)m_psh.nStartPage;
    HWND hWndTab = (HWND)::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0);
    return hWndTab != NULL ? (int)::SendMessageA(hWndTab, TCM_GETCURSEL, 0, 0) : -1;
}

// Without a window the choice is kept as the start page for the next DoModal or Create. With one,
// the current page can refuse to be left.
BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return FALSE;
    if (m_hWnd == NULL)
    {
        m_psh.nStartPage = (UINT)nPage;
        return TRUE;
    }
    return (BOOL)::SendMessageA(m_hWnd, PSM_SETCURSEL, (WPARAM)nPage, 0);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage)
{
    return SetActivePage(GetPageIndex(pPage));
}

// Caption and flag are also stored, for the next time the sheet is built. Of nStyle only
// PSH_PROPTITLE enters the flags.
void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT nStyle)
{
    m_strCaption = lpszText;
    m_psh.dwFlags = (m_psh.dwFlags & ~PSH_PROPTITLE) | (nStyle & PSH_PROPTITLE);
    if (m_hWnd != NULL)
        ::SendMessageA(m_hWnd, PSM_SETTITLEA, nStyle, (LPARAM)lpszText);
}

CTabCtrl* CPropertySheet::GetTabControl() const
{
    return (CTabCtrl*)CWnd::FromHandle((HWND)::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0));
}

// Call it before DoModal or Create, as the control takes its flags when it is created.
void CPropertySheet::SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
void CPropertySheet::SetFinishText(LPCTSTR lpszText) { ::SendMessageA(m_hWnd, PSM_SETFINISHTEXTA, 0, (LPARAM)lpszText); }
// Posted, not sent, so the buttons change after the current message is done, for instance when a
// page calls this from OnSetActive.
void CPropertySheet::SetWizardButtons(DWORD dwFlags) { ::PostMessageA(m_hWnd, PSM_SETWIZBUTTONS, 0, dwFlags); }
void CPropertySheet::PressButton(int nButton) { ::SendMessageA(m_hWnd, PSM_PRESSBUTTON, (WPARAM)nButton, 0); }

// A modeless sheet is simply destroyed. Otherwise a button is pressed, so the pages get their
// usual notifications and can refuse; an id other than IDOK presses Cancel.
void CPropertySheet::EndDialog(int nEndID)
{
    m_nModalResult = nEndID;
    if (m_bModeless)
        DestroyWindow();
    else
        PressButton(nEndID == IDOK ? PSBTN_OK : PSBTN_CANCEL);
}

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()
