// Printing: the print information, preparing the printer context (dialog,
// default printer, the shell's print-to), and the print loop with its
// abort dialog.
#include "afximpl.h"
#include <afxdlgs.h>

// ---------------------------------------------------------------------------
// Print information

CPrintInfo::CPrintInfo()
    : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION)),
      m_bDocObject(FALSE), m_bDirect(FALSE), m_bPreview(FALSE), m_bContinuePrinting(TRUE),
      m_nCurPage(1), m_nNumPreviewPages(0), m_lpUserData(NULL), m_dwFlags(0), m_nOffsetPage(0)
{
    // As long as PD_PAGENUMS is not set, GetFromPage and GetToPage answer with these two limits,
    // so by default a job is open-ended from page 1.
    SetMinPage(1);
    SetMaxPage(0xffff);
    m_pPD->m_pd.nFromPage = 1;
    m_pPD->m_pd.nToPage = 0xffff;
}

// The print information owns both the dialog object and the printer context stored in it. The
// early returns of OnFilePrint rely on this to release the context.
CPrintInfo::~CPrintInfo()
{
    if (m_pPD != NULL && m_pPD->m_pd.hDC != NULL)
    {
        ::DeleteDC(m_pPD->m_pd.hDC);
        m_pPD->m_pd.hDC = NULL;
    }
    delete m_pPD;
}

// The limits live in WORD fields, so a larger number loses its high bits: 0x10001 is stored as 1.
void CPrintInfo::SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = (WORD)nMinPage; }
void CPrintInfo::SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = (WORD)nMaxPage; }
UINT CPrintInfo::GetMinPage() const { return m_pPD->m_pd.nMinPage; }
UINT CPrintInfo::GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }

UINT CPrintInfo::GetFromPage() const
{
    // All pages unless the user chose a range.
    if (m_pPD->m_pd.Flags & PD_PAGENUMS)
        return m_pPD->m_pd.nFromPage;
    return GetMinPage();
}

UINT CPrintInfo::GetToPage() const
{
    if (m_pPD->m_pd.Flags & PD_PAGENUMS)
        return m_pPD->m_pd.nToPage;
    return GetMaxPage();
}

// ---------------------------------------------------------------------------
// View's printing hooks

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo)
{
    // An override that knows its page count sets it on pInfo before it calls DoPreparePrinting,
    // which copies the limits into the dialog's range.
    return DoPreparePrinting(pInfo);
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrint(CDC* pDC, CPrintInfo*)
{
    // The page number is ignored here. A view with several pages overrides OnPrint or shifts the
    // origin in OnPrepareDC.
    OnDraw(pDC);
}

// Gets a printer context into m_pd.hDC, with or without the dialog, and answers whether there is
// one.
BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL || pInfo == NULL || pInfo->m_pPD == NULL)
        return FALSE;
    CPrintDialog* pPD = pInfo->m_pPD;
    if (pInfo->m_bPreview || pInfo->m_bDirect)
    {
        // A context made earlier, as for print-to, is kept and no printer is looked up.
        if (pPD->m_pd.hDC == NULL)
        {
            // The chosen (or default) printer, without asking; the dialog
            // only when there is none.
            if (!pApp->GetPrinterDeviceDefaults(&pPD->m_pd))
            {
                // No printer: the dialog tells the user (and lets one be
                // chosen if there is one after all).
                if (pApp->DoPrintDialog(pPD) != IDOK)
                {
                    AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT);
                    return FALSE;
                }
            }
            // Created only when the steps above left none; a second context would lose the handle
            // of the first.
            if (pPD->m_pd.hDC == NULL && pPD->CreatePrinterDC() == NULL)
                return FALSE;
        }
        // Nobody is asked for a range here, so it spans the view's limits.
        pPD->m_pd.nFromPage = (WORD)pInfo->GetMinPage();
        pPD->m_pd.nToPage = (WORD)pInfo->GetMaxPage();
    }
    else
    {
        pPD->m_pd.nFromPage = (WORD)pInfo->GetMinPage();
        pPD->m_pd.nToPage = (WORD)pInfo->GetMaxPage();
        if (pApp->DoPrintDialog(pPD) != IDOK)
            return FALSE;
    }
    return pPD->m_pd.hDC != NULL;
}

// ---------------------------------------------------------------------------
// The print loop

namespace {

// Set by Cancel, cleared when an abort dialog is constructed, and read by the abort procedure and
// the print loop. It is one flag for the process, so it describes one job at a time.
BOOL s_bUserAbort = FALSE;

// A context that may call itself a printer's.
class CPrintingDC : public CDC
{
public:
    // With the flag set, CDC::IsPrinting tells OnPrepareDC and the drawing code that the output
    // goes to a printer.
    void SetPrinting(BOOL b) { m_bPrinting = b; }
};

// The abort dialog: shown while printing, Cancel stops the loop.
class CPrintingDialog : public CDialog
{
public:
    explicit CPrintingDialog(CWnd* pParent)
    {
        // Inside this constructor body the object already has its own type, so Create reaches the
        // OnInitDialog below. The flag is cleared because a cancelled earlier job leaves it TRUE.
        Create(AFX_IDD_PRINTDLG, pParent);
        s_bUserAbort = FALSE;
    }
    virtual ~CPrintingDialog() {}
    virtual BOOL OnInitDialog()
    {
        SetWindowText(AfxGetAppName());
        CenterWindow();
        return CDialog::OnInitDialog();
    }
    virtual void OnCancel()
    {
        s_bUserAbort = TRUE;
        // The main window comes back for the rest of the cancelling.
        CWnd* pMainWnd = AfxGetMainWnd();
        if (pMainWnd != NULL)
            pMainWnd->EnableWindow(TRUE);
        // The dialog was made modeless with Create, so it is destroyed, not ended. Its m_hWnd is
        // NULL afterwards, which the print loop tests before it touches the dialog.
        DestroyWindow();
    }
};

} // namespace

BOOL AFXAPI AfxIsPrintAborted()
{
    return s_bUserAbort;
}

BOOL CALLBACK AfxAbortProc(HDC, int)
{
    // The abort dialog's Cancel arrives through the queue.
    MSG msg;
    // PM_NOREMOVE only looks; AfxInternalPumpMessage takes the message. The flag is tested before
    // each one, so Cancel stops the pumping even with more messages waiting.
    while (!s_bUserAbort && ::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE))
    {
        if (!AfxInternalPumpMessage())
            return FALSE;   // WM_QUIT
    }
    return !s_bUserAbort;
}

// Runs one job from the command to the closed document. printInfo owns the context throughout;
// dcPrint only borrows it and must give it back before it is destroyed.
void CView::OnFilePrint()
{
    CPrintInfo printInfo;
    const MSG* pMsg = GetCurrentMessage();
    if (pMsg != NULL && pMsg->message == WM_COMMAND && LOWORD(pMsg->wParam) == ID_FILE_PRINT_DIRECT)
        printInfo.m_bDirect = TRUE;

    // The shell's print-to names the printer itself.
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL && pApp->m_pCmdInfo != NULL
        && pApp->m_pCmdInfo->m_nShellCommand == CCommandLineInfo::FilePrintTo)
    {
        CCommandLineInfo* pCmd = pApp->m_pCmdInfo;
        // An empty driver name is passed as NULL, and the printer name alone picks the device.
        printInfo.m_pPD->m_pd.hDC = ::CreateDCA(pCmd->m_strDriverName.IsEmpty() ? NULL
                                                    : (LPCSTR)pCmd->m_strDriverName,
                                                pCmd->m_strPrinterName, NULL, NULL);
        if (printInfo.m_pPD->m_pd.hDC == NULL)
        {
            AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT);
            return;
        }
    }

    if (!OnPreparePrinting(&printInfo))
        return;
    if (printInfo.m_pPD->m_pd.hDC == NULL)
    {
        AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT);
        return;
    }

    // Printing to a file asks for its name.
    CString strOutput;
    if (printInfo.m_pPD->m_pd.Flags & PD_PRINTTOFILE)
    {
        CString strDef, strPrintDef, strFilter, strCaption;
        strDef.LoadString(AFX_IDS_PRINTDEFAULTEXT);
        strPrintDef.LoadString(AFX_IDS_PRINTDEFAULT);
        strFilter.LoadString(AFX_IDS_PRINTFILTER);
        strCaption.LoadString(AFX_IDS_PRINTCAPTION);
        CFileDialog dlg(FALSE, strDef, strPrintDef, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        strFilter);
        dlg.m_ofn.lpstrTitle = strCaption;
        // Leaving here needs no OnEndPrinting, as OnBeginPrinting has not run yet.
        if (dlg.DoModal() != IDOK)
            return;
        strOutput = dlg.GetPathName();
    }

    CString strTitle;
    CDocument* pDoc = GetDocument();
    CFrameWnd* pParentFrame = GetParentFrame();
    if (pDoc != NULL)
        strTitle = pDoc->GetTitle();
    else if (pParentFrame != NULL)
        pParentFrame->GetWindowText(strTitle);
    if (strTitle.GetLength() > 31)
        strTitle = strTitle.Left(31);
    DOCINFOA docInfo;
    memset(&docInfo, 0, sizeof(docInfo));
    docInfo.cbSize = sizeof(docInfo);
    docInfo.lpszDocName = strTitle;
    // NULL sends the output to the context's own port. The structure only borrows the strings, so
    // strTitle and strOutput must stay unchanged until StartDoc returns.
    docInfo.lpszOutput = strOutput.IsEmpty() ? NULL : (LPCSTR)strOutput;

    CPrintingDC dcPrint;
    dcPrint.Attach(printInfo.m_pPD->m_pd.hDC);
    dcPrint.SetPrinting(TRUE);
    OnBeginPrinting(&dcPrint, &printInfo);
    // In place before StartDoc, since Cancel is noticed only while this procedure pumps messages.
    dcPrint.SetAbortProc(AfxAbortProc);

    // The main window waits while the abort dialog shows.
    CWnd* pMainWnd = AfxGetMainWnd();
    if (pMainWnd != NULL)
        pMainWnd->EnableWindow(FALSE);
    CPrintingDialog dlgPrintStatus(this);
    CString strTemp;
    dlgPrintStatus.SetDlgItemText(AFX_IDC_PRINT_DOCNAME, strTitle);
    dlgPrintStatus.SetDlgItemText(AFX_IDC_PRINT_PRINTERNAME, printInfo.m_pPD->GetDeviceName());
    AfxFormatString1(strTemp, strOutput.IsEmpty() ? AFX_IDS_PRINTONPORT : AFX_IDS_PRINTTOFILE,
                     strOutput.IsEmpty() ? (LPCTSTR)printInfo.m_pPD->GetPortName() : (LPCTSTR)strOutput);
    dlgPrintStatus.SetDlgItemText(AFX_IDC_PRINT_PORTNAME, strTemp);
    dlgPrintStatus.ShowWindow(SW_SHOW);
    dlgPrintStatus.UpdateWindow();

    // Zero or less is a failure. OnBeginPrinting has run by now, so OnEndPrinting is owed on this
    // path too, with the context still attached.
    if (dcPrint.StartDoc(&docInfo) <= 0)
    {
        if (pMainWnd != NULL)
            pMainWnd->EnableWindow(TRUE);
        OnEndPrinting(&dcPrint, &printInfo);
        if (dlgPrintStatus.m_hWnd != NULL)
            dlgPrintStatus.DestroyWindow();
        dcPrint.Detach();   // the print information deletes it
        // The driver asks the abort procedure first: a Cancel already
        // pressed is no failure.
        if (!s_bUserAbort)
            AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT);
        return;
    }

    // Pages in range, in the order asked (a range may run backwards).
    UINT nEndPage = printInfo.GetToPage();
    UINT nStartPage = printInfo.GetFromPage();
    UINT nMin = printInfo.GetMinPage(), nMax = printInfo.GetMaxPage();
    // Both ends are clamped to the limits: with pages 1 to 5, a request for 3 to 9 becomes 3 to 5.
    nEndPage = nEndPage < nMin ? nMin : nEndPage > nMax ? nMax : nEndPage;
    nStartPage = nStartPage < nMin ? nMin : nStartPage > nMax ? nMax : nStartPage;
    int nStep = nEndPage >= nStartPage ? 1 : -1;
    // The loop stops on equality, so the end moves one step past the last page: 2 to 4 gives 5 and
    // prints 2, 3, 4; 4 to 2 gives 1 and prints 4, 3, 2. An open end of 0xffff stays, and the view
    // is expected to clear m_bContinuePrinting.
    nEndPage = nEndPage == 0xffff ? 0xffff : nEndPage + nStep;

    CString strPageFormat;
    strPageFormat.LoadString(AFX_IDS_PRINTPAGENUM);
    BOOL bError = FALSE;
    for (printInfo.m_nCurPage = nStartPage; printInfo.m_nCurPage != nEndPage;
         printInfo.m_nCurPage += nStep)
    {
        // This first call can end the job before another page is started, so no blank sheet comes
        // out. It also sets the mapping DPtoLP uses below.
        OnPrepareDC(&dcPrint, &printInfo);
        if (!printInfo.m_bContinuePrinting)
            break;
        CString strPage;
        strPage.Format(strPageFormat, printInfo.m_nCurPage);
        if (dlgPrintStatus.m_hWnd != NULL)
            dlgPrintStatus.SetDlgItemText(AFX_IDC_PRINT_PAGENUM, strPage);

        printInfo.m_rectDraw.SetRect(0, 0, dcPrint.GetDeviceCaps(HORZRES),
                                     dcPrint.GetDeviceCaps(VERTRES));
        dcPrint.DPtoLP(&printInfo.m_rectDraw);
        if (dcPrint.StartPage() <= 0)
        {
            bError = TRUE;
            break;
        }
        // StartPage resets the context's attributes.
        OnPrepareDC(&dcPrint, &printInfo);
        OnPrint(&dcPrint, &printInfo);
        // The abort procedure is also called by hand, so Cancel is noticed after each page
        // whatever the driver does. It counts as an error here, which leads to AbortDoc.
        if (dcPrint.EndPage() <= 0 || !AfxAbortProc(dcPrint.m_hDC, 0))
        {
            bError = TRUE;
            break;
        }
    }
    BOOL bAborted = s_bUserAbort;
    if (!bError)
        dcPrint.EndDoc();
    else
        dcPrint.AbortDoc();
    // Enabled before the dialog goes; otherwise Windows could activate another application's
    // window.
    if (pMainWnd != NULL)
        pMainWnd->EnableWindow(TRUE);
    OnEndPrinting(&dcPrint, &printInfo);
    if (dlgPrintStatus.m_hWnd != NULL)
        dlgPrintStatus.DestroyWindow();
    // printInfo deletes the context in its destructor; left attached, dcPrint would delete it as
    // well.
    dcPrint.Detach();
    // A failure the user did not ask for is reported.
    if (bError && !bAborted)
        AfxMessageBox(AFX_IDP_FAILED_TO_PRINT);
}
