// The common dialogs of the system behind the framework's wrappers.
#include "afximpl.h"
#include <afxdlgs.h>

// Runs the system's file, colour, font, print and find dialogs and keeps their results in the
// object. A constructor fills the system's record, DoModal places the system call between
// BeginCommon and EndCommon, and the getters then read the record. BeginCommon sets the creation
// hook, which ties the system's window to the object so that OnOK and OnCancel are reached. The
// find dialog is modeless: Create returns at once and the object lives until its window goes. The
// file, font and find records hold pointers into their own object, so such an object must not be
// copied.
IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFindReplaceDialog, CCommonDialog)

namespace {

// The hook of the colour, font, print and find dialogs: WM_INITDIALOG
// reaches the object that the creation hook attached to the dialog.
UINT_PTR CALLBACK CommDlgHook(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return 0;
    return (UINT_PTR)AfxDlgProc(hWnd, message, wParam, lParam);
}

CString CopyOut(LPCTSTR psz)
{
    return psz != NULL ? CString(psz) : CString();
}

} // namespace

// ---------------------------------------------------------------------------

CCommonDialog::CCommonDialog(CWnd* pParentWnd) : CDialog((UINT)0, pParentWnd)
{
    m_lpszTemplateName = NULL;
    m_nIDHelp = 0;
}

CCommonDialog::~CCommonDialog() {}

void CCommonDialog::OnOK()
{
    // When the data exchange refuses the input, the click is not passed on and the dialog stays
    // open.
    if (!UpdateData(TRUE))
        return;
    Default();   // the system fills its record and closes the dialog
}

void CCommonDialog::OnCancel()
{
    Default();
}

// Pair each call with EndCommon and put just the system call between them, so that the creation
// hook meets the system's dialog and no other window.
HWND CCommonDialog::BeginCommon()
{
    HWND hWndOwner = PreModal();
    AfxHookWindowCreate(this);
    return hWndOwner;
}

int CCommonDialog::EndCommon(BOOL bOK)
{
    AfxUnhookWindowCreate();
    // The system has normally destroyed its window by now. A dead handle is dropped here, so that
    // a later DoModal starts without a window.
    if (m_hWnd != NULL && !::IsWindow(m_hWnd))
        Detach();
    PostModal();
    // IDCANCEL covers failure too, since the system calls return zero for both;
    // CommDlgExtendedError tells them apart.
    return bOK ? IDOK : IDCANCEL;
}

// ---------------------------------------------------------------------------
// File

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                         DWORD dwFlags, LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog)
{
    memset(&m_ofn, 0, sizeof(m_ofn));
    m_szFileName[0] = '\0';
    m_szFileTitle[0] = '\0';
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = _countof(m_szFileName);
    // Only the pointer is kept, so the caller's extension string has to live until DoModal
    // returns.
    m_ofn.lpstrDefExt = lpszDefExt;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = _countof(m_szFileTitle);
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    m_ofn.hInstance = AfxGetResourceHandle();
    if (lpszFileName != NULL)
        lstrcpynA(m_szFileName, lpszFileName, _countof(m_szFileName));
    if (lpszFilter != NULL)
    {
        // "a|b|c|d||" becomes the system's "a\0b\0c\0d\0\0".
        m_strFilter = lpszFilter;
        int nLen = m_strFilter.GetLength();
        // The bars are replaced in place, so the length does not change: "Text|*.txt||" stays 12
        // characters long, and its last two bars become the zeros that close the list.
        LPTSTR p = m_strFilter.GetBuffer(nLen + 1);
        for (int i = 0; i < nLen; i++)
            if (p[i] == '|')
                p[i] = '\0';
        p[nLen] = '\0';
        // The length is passed explicitly because the text now holds zeros; measured up to the
        // first one, the example would shrink to "Text".
        m_strFilter.ReleaseBuffer(nLen);
        m_ofn.lpstrFilter = m_strFilter;
    }
}

CFileDialog::~CFileDialog() {}

int CFileDialog::DoModal()
{
    m_ofn.hwndOwner = BeginCommon();
    BOOL bResult = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    return EndCommon(bResult);
}

CString CFileDialog::GetPathName() const
{
    // A multiple selection is the folder and the names after it.
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.nFileOffset > 0
        && m_ofn.lpstrFile[m_ofn.nFileOffset - 1] == '\0')
    {
        POSITION pos = GetStartPosition();
        return GetNextPathName(pos);
    }
    return m_ofn.lpstrFile;
}

// For C:\docs\a.tar.gz this gives a.tar.gz. GetFileExt then returns gz and GetFileTitle a.tar,
// because both cut at the last dot.
CString CFileDialog::GetFileName() const
{
    CString strPath = GetPathName();
    int n = strPath.ReverseFind('\\');
    return n >= 0 ? strPath.Mid(n + 1) : strPath;
}

CString CFileDialog::GetFileExt() const
{
    CString strName = GetFileName();
    int n = strName.ReverseFind('.');
    return n >= 0 ? strName.Mid(n + 1) : CString();
}

CString CFileDialog::GetFileTitle() const
{
    CString strName = GetFileName();
    int n = strName.ReverseFind('.');
    return n >= 0 ? strName.Left(n) : strName;
}

BOOL CFileDialog::GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

POSITION CFileDialog::GetStartPosition() const
{
    return m_ofn.lpstrFile[0] != '\0' ? (POSITION)m_ofn.lpstrFile : NULL;
}

// Each call returns one file and moves pos on, to NULL after the last. With C:\docs, a.txt and
// b.txt in the buffer, two calls return C:\docs\a.txt and C:\docs\b.txt.
CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    LPCTSTR lpsz = (LPCTSTR)pos;
    if (lpsz == NULL)
        return CString();
    LPCTSTR pBufEnd = m_ofn.lpstrFile + m_ofn.nMaxFile;
    // The flag alone does not prove a multiple selection. With one file chosen the buffer holds a
    // full path and a backslash stands before nFileOffset; a zero there means that the folder is a
    // string of its own.
    BOOL bMulti = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.nFileOffset > 0
                  && m_ofn.lpstrFile[m_ofn.nFileOffset - 1] == '\0';
    if (!bMulti)
    {
        pos = NULL;
        return m_ofn.lpstrFile;
    }
    // The folder, then one name after another, ending with an empty one.
    CString strDir = m_ofn.lpstrFile;
    if (lpsz == m_ofn.lpstrFile)
        lpsz = m_ofn.lpstrFile + m_ofn.nFileOffset;
    // The name's length and the look at the next name are both bounded by the buffer's end, so a
    // list without its final empty name cannot lead the walk outside.
    size_t nLen = strnlen(lpsz, (size_t)(pBufEnd - lpsz));
    CString strName(lpsz, (int)nLen);
    LPCTSTR pNext = lpsz + nLen + 1;
    pos = (pNext < pBufEnd && *pNext != '\0') ? (POSITION)pNext : NULL;
    if (!strDir.IsEmpty() && strDir[strDir.GetLength() - 1] != '\\')
        strDir += '\\';
    return strDir + strName;
}

// ---------------------------------------------------------------------------
// Colour

namespace {

// One set of custom colours for the process: every CColorDialog points its record here, so colours
// mixed in one dialog appear in the next.
COLORREF g_clrSavedCustom[16] = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};

} // namespace

COLORREF* PASCAL CColorDialog::GetSavedCustomColors() { return g_clrSavedCustom; }

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd)
{
    memset(&m_cc, 0, sizeof(m_cc));
    m_cc.lStructSize = sizeof(m_cc);
    m_cc.lpCustColors = g_clrSavedCustom;
    m_cc.Flags = dwFlags | CC_ENABLEHOOK;
    m_cc.lpfnHook = &CommDlgHook;
    m_cc.hInstance = (HWND)AfxGetResourceHandle();
    // Black is 0 and needs no flag, since the dialog starts on black without CC_RGBINIT.
    if ((m_cc.rgbResult = clrInit) != 0)
        m_cc.Flags |= CC_RGBINIT;
}

CColorDialog::~CColorDialog() {}

int CColorDialog::DoModal()
{
    m_cc.hwndOwner = BeginCommon();
    return EndCommon(::ChooseColorA(&m_cc));
}

void CColorDialog::SetCurrentColor(COLORREF clr)
{
    // Registered once, on the first call. The system returns the same number for the same string,
    // which is how its dialog knows the message.
    static UINT s_nMsgSetRGB = ::RegisterWindowMessageA(SETRGBSTRINGA);
    if (m_hWnd != NULL)
        SendMessage(s_nMsgSetRGB, 0, (LPARAM)clr);
}

// ---------------------------------------------------------------------------
// Font

CFontDialog::CFontDialog(LPLOGFONT lplfInitial, DWORD dwFlags, CDC* pdcPrinter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd)
{
    memset(&m_cf, 0, sizeof(m_cf));
    memset(&m_lf, 0, sizeof(m_lf));
    m_szStyleName[0] = '\0';
    m_cf.lStructSize = sizeof(m_cf);
    m_cf.lpLogFont = &m_lf;
    m_cf.lpszStyle = m_szStyleName;
    m_cf.Flags = dwFlags | CF_ENABLEHOOK;
    m_cf.lpfnHook = &CommDlgHook;
    m_cf.hInstance = AfxGetResourceHandle();
    if (lplfInitial != NULL)
    {
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
    if (pdcPrinter != NULL)
    {
        m_cf.hDC = pdcPrinter->m_hAttribDC;
        m_cf.Flags |= CF_PRINTERFONTS;
    }
}

CFontDialog::~CFontDialog() {}

int CFontDialog::DoModal()
{
    m_cf.hwndOwner = BeginCommon();
    return EndCommon(::ChooseFontA(&m_cf));
}

// While the dialog is open the current choice lives in its controls, so the dialog is asked;
// otherwise m_lf holds the answer. lplf must not be NULL.
void CFontDialog::GetCurrentFont(LPLOGFONT lplf)
{
    if (m_hWnd != NULL)
        SendMessage(WM_CHOOSEFONT_GETLOGFONT, 0, (LPARAM)lplf);
    else
        *lplf = m_lf;
}

CString CFontDialog::GetFaceName() const
{
    return CString(m_lf.lfFaceName, (int)strnlen(m_lf.lfFaceName, LF_FACESIZE));
}

CString CFontDialog::GetStyleName() const
{
    return CString(m_szStyleName, (int)strnlen(m_szStyleName, sizeof(m_szStyleName)));
}

// In tenths of a point: 120 means 12 points.
int CFontDialog::GetSize() const { return m_cf.iPointSize; }

// ---------------------------------------------------------------------------
// Print

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd)
{
    memset(&m_pd, 0, sizeof(m_pd));
    m_pd.lStructSize = sizeof(m_pd);
    m_pd.Flags = dwFlags | PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK;
    m_pd.lpfnPrintHook = &CommDlgHook;
    m_pd.lpfnSetupHook = &CommDlgHook;
    m_pd.hInstance = AfxGetResourceHandle();
    m_pd.nCopies = 1;
    if (bPrintSetupOnly)
        m_pd.Flags |= PD_PRINTSETUP;
    else
        m_pd.Flags |= PD_RETURNDC;
}

CPrintDialog::~CPrintDialog() {}

int CPrintDialog::DoModal()
{
    m_pd.hwndOwner = BeginCommon();
    return EndCommon(::PrintDlgA(&m_pd));
}

// Fills the record for the default printer without showing a dialog. The system requires hDevMode
// and hDevNames to be NULL for this, as the constructor leaves them.
BOOL CPrintDialog::GetDefaults()
{
    DWORD dwFlags = m_pd.Flags;
    m_pd.Flags |= PD_RETURNDEFAULT;
    // With no window to show, hooks and templates have no use. The saved flags are put back after
    // the call, so a later DoModal still has its hooks.
    m_pd.Flags &= ~(PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK | PD_ENABLEPRINTTEMPLATE
                    | PD_ENABLESETUPTEMPLATE);
    BOOL bResult = ::PrintDlgA(&m_pd);
    m_pd.Flags = dwFlags;
    return bResult;
}

namespace {

// A name out of the DEVNAMES block, its offset and terminator checked
// against the block's size.
CString DevName(HGLOBAL hDevNames, size_t nField)
{
    CString str;
    SIZE_T cb = hDevNames != NULL ? ::GlobalSize(hDevNames) : 0;
    const BYTE* p = cb >= sizeof(DEVNAMES) ? (const BYTE*)::GlobalLock(hDevNames) : NULL;
    if (p == NULL)
        return str;
    WORD wOffset;
    memcpy(&wOffset, p + nField * sizeof(WORD), sizeof(WORD));
    // An offset below the header's size would point into the offsets themselves, and one from cb
    // upwards would lie outside the block; both give an empty string.
    if (wOffset >= sizeof(DEVNAMES) && wOffset < cb)
        str = CString((LPCSTR)p + wOffset, (int)strnlen((LPCSTR)p + wOffset, cb - wOffset));
    ::GlobalUnlock(hDevNames);
    return str;
}

} // namespace

CString CPrintDialog::GetDriverName() const { return DevName(m_pd.hDevNames, 0); }
CString CPrintDialog::GetDeviceName() const { return DevName(m_pd.hDevNames, 1); }
CString CPrintDialog::GetPortName() const { return DevName(m_pd.hDevNames, 2); }

LPDEVMODE CPrintDialog::GetDevMode() const
{
    if (m_pd.hDevMode == NULL || ::GlobalSize(m_pd.hDevMode) < offsetof(DEVMODEA, dmFields))
        return NULL;
    return (LPDEVMODE)::GlobalLock(m_pd.hDevMode);   // stays locked, as callers expect
}

int CPrintDialog::GetCopies() const
{
    if (m_pd.Flags & PD_USEDEVMODECOPIES)
    {
        LPDEVMODE pDevMode = GetDevMode();
        if (pDevMode != NULL)
        {
            // GetDevMode leaves the block locked, so the count is taken out before the lock is
            // released.
            int n = pDevMode->dmCopies;
            ::GlobalUnlock(m_pd.hDevMode);
            return n;
        }
    }
    return m_pd.nCopies;
}

int CPrintDialog::GetFromPage() const { return PrintRange() ? m_pd.nFromPage : -1; }
int CPrintDialog::GetToPage() const { return PrintRange() ? m_pd.nToPage : -1; }
HDC CPrintDialog::GetPrinterDC() const { return m_pd.hDC; }

// Makes a device context from the chosen names and settings and stores it where GetPrinterDC finds
// it. The result is NULL when no device is named or the creation fails.
HDC CPrintDialog::CreatePrinterDC()
{
    CString strDriver = GetDriverName(), strDevice = GetDeviceName();
    if (strDevice.IsEmpty())
        return NULL;
    LPDEVMODE pDevMode = GetDevMode();
    m_pd.hDC = ::CreateDCA(strDriver.IsEmpty() ? NULL : (LPCSTR)strDriver, strDevice, NULL, pDevMode);
    if (pDevMode != NULL)
        ::GlobalUnlock(m_pd.hDevMode);
    return m_pd.hDC;
}

// ---------------------------------------------------------------------------
// Find and replace

CFindReplaceDialog::CFindReplaceDialog() : CCommonDialog(NULL)
{
    memset(&m_fr, 0, sizeof(m_fr));
    m_szFindWhat[0] = '\0';
    m_szReplaceWith[0] = '\0';
    m_fr.lStructSize = sizeof(m_fr);
    m_fr.Flags = FR_ENABLEHOOK;
    m_fr.lpfnHook = &CommDlgHook;
    // The owner is notified with a pointer to m_fr, and GetNotifier uses this field to get back to
    // the object.
    m_fr.lCustData = (LPARAM)this;
    m_fr.hInstance = AfxGetResourceHandle();
}

CFindReplaceDialog::~CFindReplaceDialog() {}

BOOL CFindReplaceDialog::Create(BOOL bFindDialogOnly, LPCTSTR lpszFindWhat,
                                LPCTSTR lpszReplaceWith, DWORD dwFlags, CWnd* pParentWnd)
{
    if (m_hWnd != NULL)
        return FALSE;
    // The owner receives the dialog's messages: it must exist.
    HWND hWndOwner = pParentWnd != NULL ? pParentWnd->m_hWnd : AfxGetMainWnd()->GetSafeHwnd();
    if (hWndOwner == NULL)
        return FALSE;

    // The system goes on using m_fr after Create returns, so the object must be made with new and
    // outlast the dialog's window.
    m_fr.hwndOwner = hWndOwner;
    m_fr.Flags |= dwFlags;
    m_fr.lpstrFindWhat = m_szFindWhat;
    m_fr.wFindWhatLen = sizeof(m_szFindWhat);
    m_fr.lpstrReplaceWith = m_szReplaceWith;
    m_fr.wReplaceWithLen = sizeof(m_szReplaceWith);
    lstrcpynA(m_szFindWhat, lpszFindWhat != NULL ? lpszFindWhat : "", sizeof(m_szFindWhat));
    lstrcpynA(m_szReplaceWith, lpszReplaceWith != NULL ? lpszReplaceWith : "",
              sizeof(m_szReplaceWith));

    // The hook is needed only for the creation, because FindTextA and ReplaceTextA return while
    // the dialog is still open.
    AfxHookWindowCreate(this);
    HWND hWnd = bFindDialogOnly ? ::FindTextA(&m_fr) : ::ReplaceTextA(&m_fr);
    AfxUnhookWindowCreate();
    return hWnd != NULL;
}

CFindReplaceDialog* PASCAL CFindReplaceDialog::GetNotifier(LPARAM lParam)
{
    FINDREPLACE* pfr = (FINDREPLACE*)lParam;
    return pfr != NULL ? (CFindReplaceDialog*)pfr->lCustData : NULL;
}

CString CFindReplaceDialog::GetFindString() const { return CopyOut(m_fr.lpstrFindWhat); }
CString CFindReplaceDialog::GetReplaceString() const { return CopyOut(m_fr.lpstrReplaceWith); }

void CFindReplaceDialog::PostNcDestroy()
{
    delete this;   // modeless: made with new, gone with its window
}
