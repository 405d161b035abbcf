// Dialogs: templates from the resource chain, modeless and modal creation
// through the creation hook, the framework's modal loop, dialog-init data.
#include "afximpl.h"

// Runs dialog boxes as window objects. A template, found by resource name or given in memory, goes
// to CreateDlgIndirect, which hooks window creation so that the object is tied to its window
// before WM_INITDIALOG reaches AfxDlgProc and, through it, OnInitDialog. Modal dialogs are created
// modeless too: DoModal disables the owner, runs the framework's loop until EndDialog stops it,
// then undoes its steps in a fixed order. WF_CONTINUEMODAL and m_nModalResult link the two, even
// when EndDialog is called during creation.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

void AfxInitCommonControls()
{
    static LONG s_bDone = 0;
    if (::InterlockedExchange(&s_bDone, 1) == 0)
    {
        INITCOMMONCONTROLSEX icc;
        icc.dwSize = sizeof(icc);
        icc.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES;
        ::InitCommonControlsEx(&icc);
    }
}

// *phInst is set even when the result is NULL; creation needs the module the template came from.
// The returned pointer leads into the loaded resource and is not to be freed.
LPCDLGTEMPLATE AfxLoadDialogTemplate(LPCTSTR lpszTemplateName, HINSTANCE* phInst)
{
    HINSTANCE hInst = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
    *phInst = hInst;
    HRSRC hResource = ::FindResourceA(hInst, lpszTemplateName, RT_DIALOG);
    if (hResource == NULL)
        return NULL;
    HGLOBAL hTemplate = ::LoadResource(hInst, hResource);
    return hTemplate != NULL ? (LPCDLGTEMPLATE)::LockResource(hTemplate) : NULL;
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    // The permanent map finds only windows attached to an object, so the creation hook must have
    // done its work by now. TRUE lets the system set the initial focus.
    CDialog* pDlg = DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandlePermanent(hWnd));
    if (pDlg == NULL)
        return TRUE;
    // The window system's frames around us cannot be unwound.
    try
    {
        return pDlg->OnInitDialog();
    }
    catch (CException* e)
    {
        CWinThread* pThread = AfxGetThread();
        if (pThread != NULL)
            pThread->ProcessWndProcException(e, CWnd::GetCurrentMessage());
        e->Delete();
    }
    catch (...)
    {
    }
    // Both handlers arrive here: a dialog whose setup threw ends with -1, which DoModal passes on
    // to its caller.
    pDlg->EndDialog(-1);
    return FALSE;
}

// ---------------------------------------------------------------------------

CDialog::CDialog()
    : m_nIDHelp(0), m_lpszTemplateName(NULL), m_hDialogTemplate(NULL), m_lpDialogTemplate(NULL),
      m_pParentWnd(NULL), m_hWndTop(NULL)
{
}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : CDialog()
{
    m_lpszTemplateName = lpszTemplateName;
    m_pParentWnd = pParentWnd;
    // A numeric template doubles as the help context; a string name leaves m_nIDHelp at 0, and
    // OnHelp then does nothing.
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = LOWORD((DWORD_PTR)lpszTemplateName);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog()
{
    m_lpszTemplateName = MAKEINTRESOURCE(nIDTemplate);
    m_pParentWnd = pParentWnd;
    m_nIDHelp = nIDTemplate;
}

CDialog::~CDialog()
{
    DestroyWindow();
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
        m_nIDHelp = LOWORD((DWORD_PTR)lpszTemplateName);
    HINSTANCE hInst = NULL;
    LPCDLGTEMPLATE lpTemplate = AfxLoadDialogTemplate(lpszTemplateName, &hInst);
    if (lpTemplate == NULL)
        return FALSE;
    return CreateDlgIndirect(lpTemplate, pParentWnd, hInst);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    return CreateDlgIndirect(lpDialogTemplate, pParentWnd, AfxGetResourceHandle());
}

BOOL CDialog::CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd)
{
    LPCDLGTEMPLATE lpTemplate = (LPCDLGTEMPLATE)::GlobalLock(hDialogTemplate);
    if (lpTemplate == NULL)
        return FALSE;
    // The template stays locked until creation has read it; the memory block still belongs to the
    // caller.
    BOOL bResult = CreateIndirect(lpTemplate, pParentWnd);
    ::GlobalUnlock(hDialogTemplate);
    return bResult;
}

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst)
{
    if (m_hWnd != NULL || lpDialogTemplate == NULL)
        return FALSE;
    // Comes before the creation call, since an unregistered control class in the template can make
    // the whole creation fail.
    AfxInitCommonControls();
    if (pParentWnd == NULL)
        pParentWnd = m_pParentWnd;

    // Hook and creation stay next to each other: the hook ties this object to the window being
    // created, which AfxDlgProc relies on.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(hInst, lpDialogTemplate, pParentWnd->GetSafeHwnd(),
                                             &AfxDlgProc, 0);
    if (!AfxUnhookWindowCreate())
        PostNcDestroy();
    // Dropping the dead handle lets a later creation on this object get past the m_hWnd test
    // above.
    if (hWnd == NULL)
    {
        // A dialog that failed in WM_INITDIALOG is already gone.
        if (m_hWnd != NULL && !::IsWindow(m_hWnd))
            Detach();
        return FALSE;
    }
    return TRUE;
}

// DoModal looks for a resource name first, then a memory handle, then this pointer. The template
// must stay valid until DoModal has used it; a NULL one shows up there as -1.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

BOOL CDialog::InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd)
{
    m_hDialogTemplate = hDialogTemplate;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

// Pairs with PostModal: m_hWndTop receives the top-level window that PostModal enables again.
HWND CDialog::PreModal()
{
    CWnd* pWnd = CWnd::GetSafeOwner(m_pParentWnd, &m_hWndTop);
    return pWnd->GetSafeHwnd();
}

void CDialog::PostModal()
{
    if (m_hWndTop != NULL && ::IsWindow(m_hWndTop))
        ::EnableWindow(m_hWndTop, TRUE);
    m_hWndTop = NULL;
}

int CDialog::DoModal()
{
    // The template: a resource of the chain, or one given in memory.
    HINSTANCE hInst = AfxGetResourceHandle();
    LPCDLGTEMPLATE lpTemplate = m_lpDialogTemplate;
    BOOL bUnlock = FALSE;
    if (m_lpszTemplateName != NULL)
        lpTemplate = AfxLoadDialogTemplate(m_lpszTemplateName, &hInst);
    else if (m_hDialogTemplate != NULL)
    {
        lpTemplate = (LPCDLGTEMPLATE)::GlobalLock(m_hDialogTemplate);
        bUnlock = lpTemplate != NULL;
    }
    if (lpTemplate == NULL)
        return -1;

    // The owner is disabled while the dialog runs.
    HWND hWndParent = PreModal();
    BOOL bEnableParent = FALSE;
    if (hWndParent != NULL && ::IsWindowEnabled(hWndParent))
    {
        ::EnableWindow(hWndParent, FALSE);
        bEnableParent = TRUE;
    }

    // Both are set before creation because OnInitDialog may already call EndDialog. EndDialog(5)
    // there reaches EndModalLoop through the flag, the loop below is skipped, and DoModal returns
    // 5.
    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;
    try
    {
        if (CreateDlgIndirect(lpTemplate, CWnd::FromHandle(hWndParent), hInst))
        {
            if (m_nFlags & WF_CONTINUEMODAL)
            {
                DWORD dwFlags = MLF_SHOWONIDLE;
                if (GetStyle() & DS_NOIDLEMSG)
                    dwFlags |= MLF_NOIDLEMSG;
                RunModalLoop(dwFlags);
            }
            if (m_hWnd != NULL)
                SetWindowPos(NULL, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
    }
    catch (CException* e)
    {
        e->Delete();
        m_nModalResult = -1;
    }
    m_nFlags &= ~WF_CONTINUEMODAL;

    // The owner is enabled before the dialog window is destroyed: with the owner still disabled,
    // the system would activate some other window, perhaps another program's.
    if (bEnableParent)
        ::EnableWindow(hWndParent, TRUE);
    if (hWndParent != NULL && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(hWndParent);
    // The object is still read after this call, so a class run through DoModal must not delete
    // itself in PostNcDestroy.
    DestroyWindow();
    PostModal();
    if (bUnlock)
        ::GlobalUnlock(m_hDialogTemplate);
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    // The loop flags mark a modal run, and ending the loop stores the result. Without them only
    // the system call is made, which hides a modeless dialog but does not destroy it.
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(nResult);
    if (m_hWnd != NULL)
        ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog()
{
    // Dialog-init data (list and combo strings) first, so the exchange can
    // select among them.
    if (m_lpszTemplateName != NULL && !ExecuteDlgInit(m_lpszTemplateName))
        return TRUE;
    // Copies members to controls. An override calls this method first if it wants to work with
    // controls that the exchange attaches.
    UpdateData(FALSE);
    return TRUE;   // the system puts the focus on the first control
}

void CDialog::OnSetFont(CFont*) {}

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM)
{
    OnSetFont(CFont::FromHandle((HFONT)wParam));
    return Default();
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;   // the user was told; the dialog stays
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnHelp()
{
    if (m_nIDHelp != 0)
        WinHelp(0x20000 + m_nIDHelp);   // the help context of dialogs
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (m_hWnd == NULL)
        return FALSE;
    return PreTranslateInput(pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Commands (not control notifications) the dialog leaves go to the
    // application.
    if ((nCode != (int)CN_COMMAND && nCode != (int)CN_UPDATE_COMMAND_UI) || nID >= 0xF000)
        return FALSE;
    CWinThread* pThread = AfxGetThread();
    return pThread != NULL && pThread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
// With a zero lParam, wParam gives a direction: 0 next, 1 previous. GotoDlgCtrl passes 1 in
// lParam, which makes wParam a window handle. Unlike SetFocus, the message also keeps the default
// button's border right.
void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->GetSafeHwnd(), 1L);
}

void CDialog::SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
DWORD CDialog::GetDefID() const { return (DWORD)::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0); }

// ---------------------------------------------------------------------------
// Dialog-init data: records of a control id (WORD), a message (WORD, the
// 16-bit list and combo codes), a length (DWORD) and that many bytes of
// text, up to a zero control id.

BOOL CDialog::ExecuteDlgInit(LPCTSTR lpszResourceName)
{
    if (lpszResourceName == NULL)
        return TRUE;
    const LPCTSTR RT_DLGINIT_TYPE = MAKEINTRESOURCE(240);
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_DLGINIT_TYPE);
    HRSRC hRes = ::FindResourceA(hInst, lpszResourceName, RT_DLGINIT_TYPE);
    if (hRes == NULL)
        return TRUE;   // nothing to send
    HGLOBAL hData = ::LoadResource(hInst, hRes);
    void* pData = hData != NULL ? ::LockResource(hData) : NULL;
    if (pData == NULL)
        return FALSE;
    return ExecuteDlgInit(pData, ::SizeofResource(hInst, hRes));
}

// Walks the records within dwSize. Adding "AB" to list 1001 takes 11 bytes: E9 03, 01 04, 03 00 00
// 00, then 41 42 00. FALSE means a cut-off record or a failed insertion; strings sent earlier stay
// in the controls.
BOOL CDialog::ExecuteDlgInit(LPVOID lpResource, DWORD dwSize)
{
    const BYTE* p = (const BYTE*)lpResource;
    const BYTE* pEnd = p + dwSize;
    while (pEnd - p >= 2)
    {
        WORD nIDC;
        // Copied with memcpy because text of odd length leaves the next record unaligned.
        memcpy(&nIDC, p, sizeof(WORD));
        if (nIDC == 0)
            return TRUE;
        if (pEnd - p < 8)
            return FALSE;
        WORD nMsg;
        DWORD dwLen;
        memcpy(&nMsg, p + 2, sizeof(WORD));
        memcpy(&dwLen, p + 4, sizeof(DWORD));
        p += 8;
        // Compared with the bytes left, since p + dwLen could overflow for a huge length.
        if (dwLen > (DWORD)(pEnd - p))
            return FALSE;   // the record claims more than the resource holds
        // The resource keeps the 16-bit codes, which Win32 renumbered. A record with another code
        // is skipped, not rejected.
        UINT nMessage;
        if (nMsg == 0x0401)        // 16-bit LB_ADDSTRING
            nMessage = LB_ADDSTRING;
        else if (nMsg == 0x0403)   // 16-bit CB_ADDSTRING
            nMessage = CB_ADDSTRING;
        else
            nMessage = 0;
        if (nMessage != 0)
        {
            // The text may lack its terminator inside the record.
            CString str((LPCSTR)p, (int)strnlen((const char*)p, dwLen));
            // List and combo boxes report errors as negative values. A control missing from the
            // dialog gives 0 and counts as success.
            if (::SendDlgItemMessageA(m_hWnd, nIDC, nMessage, 0, (LPARAM)(LPCTSTR)str) < 0)
                return FALSE;
        }
        // Advances by the record's length, not the string's, so that bytes after an early
        // terminator are passed over.
        p += dwLen;
    }
    return TRUE;
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
    ON_COMMAND(ID_HELP, OnHelp)
    ON_MESSAGE(WM_SETFONT, HandleSetFont)
END_MESSAGE_MAP()
