// The application's side of documents: templates, File New and Open, the
// recent-file list in the profile, the command line and shell commands,
// shell registration and the printer settings.
#include "afximpl.h"
#include <afxdlgs.h>

#include <stdlib.h>

// ---------------------------------------------------------------------------
// Templates and documents

namespace {

// Creates the manager on first use. Methods that only query, save or close test m_pDocManager
// themselves, so that asking does not create one.
CDocManager* DocManager(CWinApp* pApp)
{
    if (pApp->m_pDocManager == NULL)
        pApp->m_pDocManager = new CDocManager;
    return pApp->m_pDocManager;
}

const char s_szFileSection[] = "Recent File List";
const char s_szFileEntry[] = "File%d";
const char s_szPreviewSection[] = "Settings";
const char s_szPreviewEntry[] = "PreviewPages";

} // namespace

// Deletes or frees each item the application holds, then sets its member to zero, so a second call
// finds nothing left to release. The printer handles belong to the application at this point; code
// that borrowed them must be done with them.
void CWinApp::ReleaseDocumentState()
{
    delete m_pDocManager;
    m_pDocManager = NULL;
    delete m_pRecentFileList;
    m_pRecentFileList = NULL;
    if (m_hDevMode != NULL)
        ::GlobalFree(m_hDevMode);
    if (m_hDevNames != NULL)
        ::GlobalFree(m_hDevNames);
    m_hDevMode = m_hDevNames = NULL;
    if (m_atomApp != 0)
        ::GlobalDeleteAtom(m_atomApp);
    if (m_atomSystemTopic != 0)
        ::GlobalDeleteAtom(m_atomSystemTopic);
    m_atomApp = m_atomSystemTopic = 0;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    DocManager(this)->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    return m_pDocManager != NULL ? m_pDocManager->GetFirstDocTemplatePosition() : NULL;
}

// Needs a non-null pos that came from GetFirstDocTemplatePosition. That method returns NULL when
// there is no manager, so a caller that stops at NULL does not get here without one.
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const
{
    return m_pDocManager->GetNextDocTemplate(pos);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    return m_pDocManager != NULL ? m_pDocManager->OpenDocumentFile(lpszFileName) : NULL;
}

int CWinApp::GetOpenDocumentCount()
{
    return m_pDocManager != NULL ? m_pDocManager->GetOpenDocumentCount() : 0;
}

// With no manager there are no documents to save, which counts as success, so closing may go on.
BOOL CWinApp::SaveAllModified()
{
    return m_pDocManager == NULL || m_pDocManager->SaveAllModified();
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    if (m_pDocManager != NULL)
        m_pDocManager->CloseAllDocuments(bEndSession);
}

void CWinApp::HideApplication()
{
    // Hide the main window (it and its owned windows leave the screen first).
    if (m_pMainWnd == NULL || m_pMainWnd->m_hWnd == NULL)
        return;
    m_pMainWnd->ShowWindow(SW_HIDE);
}

BOOL CWinApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags,
                               BOOL bOpenFileDialog, CDocTemplate* pTemplate)
{
    return DocManager(this)->DoPromptFileName(fileName, nIDSTitle, lFlags, bOpenFileDialog,
                                              pTemplate);
}

void CWinApp::OnFileNew()
{
    if (m_pDocManager != NULL)
        m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen()
{
    DocManager(this)->OnFileOpen();
}

// ---------------------------------------------------------------------------
// Recent files

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName)
{
    if (m_pRecentFileList != NULL)
        m_pRecentFileList->Add(lpszPathName);
}

// A size of 0 leaves m_pRecentFileList null, a state the methods that use the list test for.
// Calling this again replaces the list by what the profile holds, so names added since the last
// SaveStdProfileSettings are lost.
void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    if (nMaxMRU > 16)
        nMaxMRU = 16;   // the command range holds 16
    delete m_pRecentFileList;
    m_pRecentFileList = NULL;
    if (nMaxMRU != 0)
    {
        m_pRecentFileList = new CRecentFileList(0, s_szFileSection, s_szFileEntry, (int)nMaxMRU);
        m_pRecentFileList->ReadList();
    }
    m_nNumPreviewPages = GetProfileInt(s_szPreviewSection, s_szPreviewEntry, 0);
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList != NULL)
        m_pRecentFileList->WriteList();
    if (m_nNumPreviewPages != 0)
        WriteProfileInt(s_szPreviewSection, s_szPreviewEntry, (int)m_nNumPreviewPages);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    if (m_pRecentFileList == NULL)
        pCmdUI->Enable(FALSE);
    else
        m_pRecentFileList->UpdateMenu(pCmdUI);
}

// The return value says whether the command was handled, not whether the file opened: a file that
// fails to open still gives TRUE. An index past the list or an unused slot gives FALSE.
BOOL CWinApp::OnOpenRecentFile(UINT nID)
{
    if (m_pRecentFileList == NULL)
        return FALSE;
    // ID_FILE_MRU_FILE1 + 2 gives index 2, the third name. An ID below the base wraps in the
    // unsigned subtraction and turns negative in the cast, which the test below catches.
    int nIndex = (int)(nID - ID_FILE_MRU_FILE1);
    if (nIndex < 0 || nIndex >= m_pRecentFileList->GetSize()
        || (*m_pRecentFileList)[nIndex].IsEmpty())
        return FALSE;
    // A file that no longer opens leaves the list.
    if (OpenDocumentFile((*m_pRecentFileList)[nIndex]) == NULL)
        m_pRecentFileList->Remove(nIndex);
    return TRUE;
}

// The size is raised to at least 1, because Add and UpdateMenu use m_arrNames[0] without checking
// the size. The names start out empty until ReadList or Add fills them.
CRecentFileList::CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat,
                                 int nSize, int nMaxDispLen)
    : m_nSize(nSize > 0 ? nSize : 1), m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat), m_nStart(nStart), m_nMaxDisplayLength(nMaxDispLen)
{
    m_arrNames = new CString[m_nSize];
}

CRecentFileList::~CRecentFileList()
{
    delete[] m_arrNames;
}

// Moves the path to the front without duplicates. With a, b, c, d in four slots, adding c stops
// the search at index 2 and gives c, a, b, d; adding a new e stops at index 3 and gives e, a, b,
// c, so d drops out.
void CRecentFileList::Add(LPCTSTR lpszPathName)
{
    // The full path is taken into a local buffer before any entry moves, so an argument that
    // points into one of the list's own strings is not overwritten halfway.
    TCHAR szTemp[MAX_PATH];
    if (lpszPathName == NULL || !AfxFullPath(szTemp, lpszPathName))
        return;
    // Where it is now (or the last place), everything above moves down.
    int iMRU;
    // The last slot is not compared: whether it matches or not, it is the one overwritten when the
    // search gets that far. Empty slots do not match, since AfxComparePath fails on an empty name.
    for (iMRU = 0; iMRU < m_nSize - 1; iMRU++)
        if (AfxComparePath(m_arrNames[iMRU], szTemp))
            break;
    for (; iMRU > 0; iMRU--)
        m_arrNames[iMRU] = m_arrNames[iMRU - 1];
    m_arrNames[0] = szTemp;
}

// Closes the gap and clears the last slot, so the names stay packed at the front. UpdateMenu
// relies on that, as it stops at the first empty slot. An index out of range is ignored.
void CRecentFileList::Remove(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nSize)
        return;
    m_arrNames[nIndex].Empty();
    for (int iMRU = nIndex; iMRU < m_nSize - 1; iMRU++)
        m_arrNames[iMRU] = m_arrNames[iMRU + 1];
    m_arrNames[m_nSize - 1].Empty();
}

// Packs the names while reading: if File1 is missing and File2 holds a name, that name lands in
// slot 0. A hole at the front would make UpdateMenu take the whole list for empty. Slots beyond
// the last name read are cleared, so nothing from before the call remains.
void CRecentFileList::ReadList()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL)
        return;
    int iOut = 0;
    for (int iMRU = 0; iMRU < m_nSize; iMRU++)
    {
        CString strEntry;
        strEntry.Format(m_strEntryFormat, iMRU + 1);
        CString strName = pApp->GetProfileString(m_strSectionName, strEntry, "");
        // The profile is outside input: names too long for a path are dropped.
        if (!strName.IsEmpty() && strName.GetLength() < MAX_PATH)
            m_arrNames[iOut++] = strName;
    }
    for (; iOut < m_nSize; iOut++)
        m_arrNames[iOut].Empty();
}

// Entries are numbered from 1, as ReadList expects. The call with a null entry name deletes the
// section and so has to come before the loop that writes the names.
void CRecentFileList::WriteList()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL)
        return;
    // The section is written whole: stale entries of a longer list go.
    pApp->WriteProfileString(m_strSectionName, NULL, NULL);
    for (int iMRU = 0; iMRU < m_nSize; iMRU++)
    {
        if (m_arrNames[iMRU].IsEmpty())
            continue;
        CString strEntry;
        strEntry.Format(m_strEntryFormat, iMRU + 1);
        pApp->WriteProfileString(m_strSectionName, strEntry, m_arrNames[iMRU]);
    }
}

// lpszCurDir must end in a backslash that nCurDir counts, as UpdateMenu prepares it. With
// "C:\work\" and 8, "C:\work\a.txt" shows as "a.txt", while "C:\work\sub\a.txt" still has a
// backslash after the prefix and goes on to be abbreviated. An nCurDir of 0 turns the short form
// off. FALSE marks an unused slot or a bad index.
BOOL CRecentFileList::GetDisplayName(CString& strName, int nIndex, LPCTSTR lpszCurDir,
                                     int nCurDir, BOOL bAtLeastName) const
{
    if (nIndex < 0 || nIndex >= m_nSize || m_arrNames[nIndex].IsEmpty())
        return FALSE;
    const CString& strPath = m_arrNames[nIndex];
    // In the current folder: the name alone.
    if (lpszCurDir != NULL && nCurDir > 0 && strPath.GetLength() > nCurDir
        && strnicmp(strPath, lpszCurDir, (size_t)nCurDir) == 0
        && strchr((LPCTSTR)strPath + nCurDir, '\\') == NULL)
    {
        strName = (LPCTSTR)strPath + nCurDir;
        return TRUE;
    }
    // AfxAbbreviateName edits its argument in place, so it gets a copy and the stored path stays
    // complete.
    char szName[MAX_PATH];
    lstrcpynA(szName, strPath, MAX_PATH);
    if (m_nMaxDisplayLength > 0)
        AfxAbbreviateName(szName, m_nMaxDisplayLength, bAtLeastName);
    strName = szName;
    return TRUE;
}

// Replaces the menu items of the list with one item for each name, starting where pCmdUI stands.
// It must be called for the first ID of the range, because the other IDs are counted up from
// pCmdUI->m_nID.
void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI)
{
    // The placeholder text is fetched once, before the item that carries it is deleted further
    // down. It is needed again if the list later becomes empty.
    if (m_strOriginal.IsEmpty() && pCmdUI->m_pMenu != NULL)
        pCmdUI->m_pMenu->GetMenuString(pCmdUI->m_nID, m_strOriginal, MF_BYCOMMAND);

    if (m_arrNames[0].IsEmpty())
    {
        // No file: the placeholder, disabled.
        if (!m_strOriginal.IsEmpty())
            pCmdUI->SetText(m_strOriginal);
        pCmdUI->Enable(FALSE);
        return;
    }
    if (pCmdUI->m_pMenu == NULL)
        return;

    CMenu* pMenu = pCmdUI->m_pMenu;
    // Deletes by ID over the full size of the list, since an earlier call may have inserted more
    // names than there are now. An ID that is not in the menu merely makes DeleteMenu fail.
    for (int iMRU = 0; iMRU < m_nSize; iMRU++)
        pMenu->DeleteMenu(pCmdUI->m_nID + (UINT)iMRU, MF_BYCOMMAND);

    char szCurDir[MAX_PATH];
    DWORD nCurDir = ::GetCurrentDirectoryA(MAX_PATH, szCurDir);
    // Room is needed for an added backslash and the terminating zero. The longest length let
    // through is MAX_PATH - 2, which puts them in the last two places of the buffer. A failed or
    // longer result becomes 0, and GetDisplayName then skips the current folder test. A root such
    // as "C:\" already ends in its backslash.
    if (nCurDir == 0 || nCurDir >= MAX_PATH - 1)
        nCurDir = 0;
    else if (szCurDir[nCurDir - 1] != '\\')
    {
        szCurDir[nCurDir++] = '\\';
        szCurDir[nCurDir] = '\0';
    }

    UINT nFirstID = pCmdUI->m_nID;
    for (int iMRU = 0; iMRU < m_nSize; iMRU++)
    {
        CString strName;
        if (!GetDisplayName(strName, iMRU, szCurDir, (int)nCurDir))
            break;
        // An ampersand in a name is shown, not taken for a mnemonic.
        CString strDoubled;
        for (int i = 0; i < strName.GetLength(); i++)
        {
            if (strName[i] == '&')
                strDoubled += '&';
            strDoubled += strName[i];
        }
        CString strItem;
        // The mnemonic is one digit: with m_nStart 0 the first item gets 1, the tenth 10 % 10 = 0,
        // and the eleventh 1 again.
        strItem.Format("&%d %s", (int)((iMRU + 1 + m_nStart) % 10), (LPCTSTR)strDoubled);
        // The position moves on with each insertion, which keeps the names in list order and ahead
        // of whatever follows them in the menu.
        pMenu->InsertMenu(pCmdUI->m_nIndex++, MF_STRING | MF_BYPOSITION, nFirstID + (UINT)iMRU,
                          strItem);
    }
    // The loop goes on after the last item added.
    pCmdUI->m_nIndex--;
    // The number of items has changed, so the loop that walks the menu needs the new end. The flag
    // on the next line marks the enabled state as settled, as the items were inserted without a
    // call to Enable.
    pCmdUI->m_nIndexMax = pMenu->GetMenuItemCount();
    pCmdUI->m_bEnableChanged = TRUE;
}

// Shortens a path in place; the result does not outgrow the buffer, since it is either shorter
// than the input or a part of it. With cchMax 22, "C:\docs\work\report.txt" (23 characters)
// becomes "C:\...\work\report.txt". With 20 the folder "work" goes too, and with 16 only
// "report.txt" is left.
void AFXAPI AfxAbbreviateName(LPTSTR lpszCanon, int cchMax, BOOL bAtLeastName)
{
    int cchFullPath = lstrlenA(lpszCanon);
    if (cchFullPath <= cchMax)
        return;
    // "C:\dir\...\name": drive or share, an ellipsis, then as many trailing
    // folders as fit before the name.
    LPTSTR lpszFileName = lpszCanon;
    for (LPTSTR p = lpszCanon; *p != '\0'; p = ::CharNextA(p))
        if (*p == '\\' || *p == '/' || *p == ':')
            lpszFileName = p + 1;
    int cchFileName = lstrlenA(lpszFileName);
    // The name alone is over the limit. bAtLeastName then decides between the whole name, longer
    // than cchMax, and an empty string.
    if (cchFileName > cchMax)
    {
        if (bAtLeastName)
            memmove(lpszCanon, lpszFileName, (size_t)cchFileName + 1);
        else
            lpszCanon[0] = '\0';
        return;
    }
    LPTSTR lpszCur = lpszCanon;
    if (lpszCanon[0] != '\0' && lpszCanon[1] == ':')
        lpszCur += 2;
    if (*lpszCur == '\\')
        lpszCur++;
    // Keep the root part, drop folders from the front until it fits.
    int cchVolName = (int)(lpszCur - lpszCanon);
    LPTSTR lpszRest = lpszCur;
    // The 4 is the length of the "...\" put in below. In the example with 22, the root takes 3, so
    // 3 + 4 + 20 is too long; without "docs\" it is 3 + 4 + 15 = 22, which fits.
    while (lpszRest < lpszFileName
           && cchVolName + 4 + lstrlenA(lpszRest) > cchMax)
    {
        // Folders are split at backslashes only, but the name may start after a slash or a colon.
        // With no backslash left before the name, the search jumps straight to it.
        LPTSTR pNext = strchr(lpszRest, '\\');
        if (pNext == NULL || pNext + 1 > lpszFileName)
        {
            lpszRest = lpszFileName;
            break;
        }
        lpszRest = pNext + 1;
    }
    // Even root, ellipsis and name together are too long here, but the name by itself fits, as
    // tested above.
    if (cchVolName + 4 + lstrlenA(lpszRest) > cchMax)
    {
        memmove(lpszCanon, lpszFileName, (size_t)cchFileName + 1);
        return;
    }
    // The tail lies in the same buffer as the output. If the dropped folders were shorter than the
    // ellipsis, writing it would run over the tail, so the tail is copied out first.
    char szTail[MAX_PATH];
    lstrcpynA(szTail, lpszRest, MAX_PATH);
    lstrcpyA(lpszCur, "...\\");
    lstrcatA(lpszCur, szTail);
}

// lpszPathOut must hold MAX_PATH characters. A relative name is completed from the current
// directory, and the file need not exist. For a result that is too long GetFullPathName returns
// the size it would need, which the test on dw catches; the output is then made empty. A null or
// empty input returns before the output is touched.
BOOL AFXAPI AfxFullPath(LPTSTR lpszPathOut, LPCTSTR lpszFileIn)
{
    if (lpszFileIn == NULL || *lpszFileIn == '\0')
        return FALSE;
    LPTSTR lpszFilePart;
    DWORD dw = ::GetFullPathNameA(lpszFileIn, MAX_PATH, lpszPathOut, &lpszFilePart);
    if (dw == 0 || dw >= MAX_PATH)
    {
        lpszPathOut[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

// Both paths are made full first, so "a.txt" equals "C:\work\A.TXT" when C:\work is the current
// directory. A path that cannot be made full equals nothing, not even itself.
BOOL AFXAPI AfxComparePath(LPCTSTR lpszPath1, LPCTSTR lpszPath2)
{
    char sz1[MAX_PATH], sz2[MAX_PATH];
    if (!AfxFullPath(sz1, lpszPath1) || !AfxFullPath(sz2, lpszPath2))
        return FALSE;
    return lstrcmpiA(sz1, sz2) == 0;
}

// ---------------------------------------------------------------------------
// Command line

namespace {
// One value for the whole process. It stays TRUE unless it is set otherwise, as ParseParamFlag
// does for the dde, Embedding and Automation switches.
BOOL s_bUserCtrl = TRUE;
}

BOOL AFXAPI AfxOleGetUserCtrl() { return s_bUserCtrl; }
void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl) { s_bUserCtrl = bUserCtrl; }

// FileNew doubles as the sign that no switch has chosen a command; ParseLast relies on it when it
// decides whether a file name means FileOpen.
CCommandLineInfo::CCommandLineInfo()
    : m_bShowSplash(TRUE), m_bRunEmbedded(FALSE), m_bRunAutomated(FALSE), m_nShellCommand(FileNew)
{
}

CCommandLineInfo::~CCommandLineInfo() {}

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast)
{
    if (bFlag)
        ParseParamFlag(pszParam);
    else
        ParseParamNotFlag(pszParam);
    ParseLast(bLast);
}

// Gets the switch without its leading '-' or '/'. Whole words are compared, so "pt" is not taken
// for "p". When several switches set the command the last one wins, and an unknown switch is
// ignored.
void CCommandLineInfo::ParseParamFlag(LPCTSTR pszParam)
{
    // The shell's switches are case-sensitive, the server's are not.
    if (lstrcmpA(pszParam, "pt") == 0)
        m_nShellCommand = FilePrintTo;
    else if (lstrcmpA(pszParam, "p") == 0)
        m_nShellCommand = FilePrint;
    else if (lstrcmpiA(pszParam, "Unregister") == 0 || lstrcmpiA(pszParam, "Unregserver") == 0)
        m_nShellCommand = AppUnregister;
    else if (lstrcmpA(pszParam, "dde") == 0)
    {
        AfxOleSetUserCtrl(FALSE);
        m_nShellCommand = FileDDE;
    }
    else if (lstrcmpiA(pszParam, "Embedding") == 0)
    {
        AfxOleSetUserCtrl(FALSE);
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    }
    else if (lstrcmpiA(pszParam, "Automation") == 0)
    {
        AfxOleSetUserCtrl(FALSE);
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    }
}

// Names are taken by position: for "/pt a.txt printer driver port" the file comes first, then the
// three printer names. Those three are accepted only if the pt switch came before them; otherwise
// a second name is dropped.
void CCommandLineInfo::ParseParamNotFlag(LPCTSTR pszParam)
{
    if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = pszParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast)
{
    if (bLast)
    {
        if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
            m_nShellCommand = FileOpen;
        m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
    }
}

// Starts at 1, since __argv[0] is the program itself. Just one leading sign is removed, so "--x"
// is passed on as the switch "-x".
void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    for (int i = 1; i < __argc; i++)
    {
        LPCTSTR pszParam = __argv[i];
        BOOL bFlag = FALSE;
        BOOL bLast = (i + 1) == __argc;
        if (pszParam[0] == '-' || pszParam[0] == '/')
        {
            bFlag = TRUE;
            ++pszParam;
        }
        rCmdInfo.ParseParam(pszParam, bFlag, bLast);
    }
}

// The result tells the caller whether to go on running. FALSE does not have to mean failure: the
// print and unregister commands return it after succeeding too, because the program's work is then
// done.
BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    BOOL bResult = TRUE;
    switch (rCmdInfo.m_nShellCommand)
    {
    case CCommandLineInfo::FileNew:
        // The command is routed first, so a handler in a message map gets its chance; OnFileNew is
        // called directly only if nobody took it. Neither way reports success here, so the
        // presence of a main window is the test.
        if (!OnCmdMsg(ID_FILE_NEW, 0, NULL, NULL))
            OnFileNew();
        if (m_pMainWnd == NULL)
            bResult = FALSE;
        break;

    case CCommandLineInfo::FileOpen:
        if (OpenDocumentFile(rCmdInfo.m_strFileName) == NULL)
            bResult = FALSE;
        break;

    case CCommandLineInfo::FilePrintTo:
    case CCommandLineInfo::FilePrint:
        // Printed without showing the program, which then ends.
        m_nCmdShow = SW_HIDE;
        if (OpenDocumentFile(rCmdInfo.m_strFileName) != NULL && m_pMainWnd != NULL)
        {
            // SendMessage returns only after the print command has been handled, so m_pCmdInfo
            // gives the handler access to the printer names for just that time. It is cleared
            // because rCmdInfo belongs to the caller.
            m_pCmdInfo = &rCmdInfo;
            m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
            m_pCmdInfo = NULL;
        }
        bResult = FALSE;
        break;

    case CCommandLineInfo::FileDDE:
        // Hidden until the shell's DDE command says what to show.
        m_nCmdShow = SW_HIDE;
        break;

    case CCommandLineInfo::AppUnregister:
    {
        UnregisterShellFileTypes();
        BOOL bUnregistered = Unregister();
        // An embedded run shows no message box, so it does not wait for a user to answer.
        if (!rCmdInfo.m_bRunEmbedded)
            AfxMessageBox(bUnregistered ? AFX_IDP_UNREG_DONE : AFX_IDP_UNREG_FAILURE);
        bResult = FALSE;
        // ExitInstance then saves no settings; the record outlives the
        // caller's, which is usually a local of InitInstance.
        static CCommandLineInfo s_unregistering;
        s_unregistering.m_nShellCommand = CCommandLineInfo::AppUnregister;
        if (m_pCmdInfo == NULL)
            m_pCmdInfo = &s_unregistering;
        break;
    }

    case CCommandLineInfo::FileNothing:
    default:
        break;
    }
    return bResult;
}

// ---------------------------------------------------------------------------
// Shell

void CWinApp::EnableShellOpen()
{
    // A second call would add the atoms again. Global atoms are counted, and ReleaseDocumentState
    // deletes each of them once, so they must be added only once.
    if (m_atomApp != 0 || m_pszExeName == NULL)
        return;
    m_atomApp = ::GlobalAddAtomA(m_pszExeName);
    m_atomSystemTopic = ::GlobalAddAtomA("system");
    DocManager(this)->m_bShellOpen = TRUE;
}

void CWinApp::RegisterShellFileTypes(BOOL bCompat)
{
    DocManager(this)->RegisterShellFileTypes(bCompat);
}

void CWinApp::UnregisterShellFileTypes()
{
    if (m_pDocManager != NULL)
        m_pDocManager->UnregisterShellFileTypes();
}

BOOL CWinApp::Unregister()
{
    // The program's own profile key goes.
    if (m_pszRegistryKey == NULL || m_pszProfileName == NULL)
        return TRUE;
    // RegDeleteTree removes the key with everything below it. Both name parts are known to be set
    // here. A key that does not exist counts as success, so unregistering twice gives no error.
    CString strKey;
    strKey.Format("Software\\%s\\%s", m_pszRegistryKey, m_pszProfileName);
    LONG lResult = ::RegDeleteTreeA(HKEY_CURRENT_USER, strKey);
    return lResult == ERROR_SUCCESS || lResult == ERROR_FILE_NOT_FOUND;
}

BOOL CWinApp::OnDDECommand(LPTSTR lpszCommand)
{
    return m_pDocManager != NULL && m_pDocManager->OnDDECommand(lpszCommand);
}

// ---------------------------------------------------------------------------
// Printer

void CWinApp::UpdatePrinterSelection(BOOL bForceDefaults)
{
    // A held printer is replaced only if it was taken as the default and the default has changed
    // since. With nothing held, or when forced, the current default is taken; if there is none,
    // what is held stays.
    if (!bForceDefaults && m_hDevNames != NULL)
    {
        // Following the default printer: check it is still the default.
        LPDEVNAMES lpDevNames = (LPDEVNAMES)::GlobalLock(m_hDevNames);
        // Without DN_DEFAULTPRN the printer was picked on purpose, and a change of the system's
        // default must not override that choice.
        BOOL bDefault = lpDevNames != NULL && (lpDevNames->wDefault & DN_DEFAULTPRN);
        CString strDevice;
        if (lpDevNames != NULL)
        {
            // wDeviceOffset counts characters from the start of the structure, hence the cast
            // before the addition. The name is copied because the pointer is not to be used after
            // the unlock.
            strDevice = (LPCTSTR)lpDevNames + lpDevNames->wDeviceOffset;
            ::GlobalUnlock(m_hDevNames);
        }
        if (!bDefault)
            return;
        CPrintDialog pd(FALSE);
        if (!pd.GetDefaults())
            return;
        // GetDefaults allocated two handles. Either SelectPrinter takes them over, or they are
        // freed here because the same printer is already held. The device context, if there is
        // one, is deleted in both cases.
        if (pd.GetDeviceName() != strDevice)
            SelectPrinter(pd.m_pd.hDevNames, pd.m_pd.hDevMode);
        else
        {
            if (pd.m_pd.hDevNames != NULL)
                ::GlobalFree(pd.m_pd.hDevNames);
            if (pd.m_pd.hDevMode != NULL)
                ::GlobalFree(pd.m_pd.hDevMode);
        }
        if (pd.m_pd.hDC != NULL)
            ::DeleteDC(pd.m_pd.hDC);
        return;
    }
    CPrintDialog pd(FALSE);
    if (pd.GetDefaults())
    {
        SelectPrinter(pd.m_pd.hDevNames, pd.m_pd.hDevMode);
        if (pd.m_pd.hDC != NULL)
            ::DeleteDC(pd.m_pd.hDC);
    }
}

// The application takes over both handles, so the caller must not free them afterwards. Passing in
// a handle that is already held is allowed: the comparison keeps it from being freed just before
// it is stored again. Two nulls clear the selection.
void CWinApp::SelectPrinter(HANDLE hDevNames, HANDLE hDevMode, BOOL bFreeOld)
{
    if (bFreeOld)
    {
        if (m_hDevNames != NULL && m_hDevNames != hDevNames)
            ::GlobalFree(m_hDevNames);
        if (m_hDevMode != NULL && m_hDevMode != hDevMode)
            ::GlobalFree(m_hDevMode);
    }
    m_hDevNames = (HGLOBAL)hDevNames;
    m_hDevMode = (HGLOBAL)hDevMode;
}

// Hands out the application's own handles, not copies. They stay the application's, and a later
// SelectPrinter may free them, so they should not be kept.
BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLG* pPrintDlg)
{
    UpdatePrinterSelection(m_hDevNames == NULL);
    if (m_hDevNames == NULL || pPrintDlg == NULL)
        return FALSE;   // no printer
    pPrintDlg->hDevNames = m_hDevNames;
    pPrintDlg->hDevMode = m_hDevMode;
    return TRUE;
}

// Lends the held handles to the dialog and takes back whatever it leaves there, after Cancel as
// well as OK, because the dialog may have replaced them.
int CWinApp::DoPrintDialog(CPrintDialog* pPD)
{
    UpdatePrinterSelection(FALSE);
    pPD->m_pd.hDevMode = m_hDevMode;
    pPD->m_pd.hDevNames = m_hDevNames;
    int nResponse = pPD->DoModal();
    // Settings that no longer name a printer are dropped and asked again once.
    if (nResponse != IDOK && nResponse != IDCANCEL)
    {
        DWORD dwError = ::CommDlgExtendedError();
        if (dwError == PDERR_PRINTERNOTFOUND || dwError == PDERR_DNDMMISMATCH
            || dwError == PDERR_DEFAULTDIFFERENT)
        {
            // The dialog object still holds the rejected handles, so its fields are cleared along
            // with the members. With null handles the second DoModal starts from the default
            // printer.
            SelectPrinter(NULL, NULL);
            pPD->m_pd.hDevMode = NULL;
            pPD->m_pd.hDevNames = NULL;
            nResponse = pPD->DoModal();
        }
        else
            return nResponse;
    }
    if (nResponse == IDOK || nResponse == IDCANCEL)
    {
        m_hDevMode = pPD->m_pd.hDevMode;
        m_hDevNames = pPD->m_pd.hDevNames;
    }
    return nResponse;
}

void CWinApp::OnFilePrintSetup()
{
    CPrintDialog pd(TRUE);
    DoPrintDialog(&pd);
}

// Returns FALSE and leaves dc as it was when no printer is selected or the device context cannot
// be made.
BOOL CWinApp::CreatePrinterDC(CDC& dc)
{
    if (m_hDevNames == NULL)
        return FALSE;
    CPrintDialog pd(FALSE);
    pd.m_pd.hDevNames = m_hDevNames;
    pd.m_pd.hDevMode = m_hDevMode;
    HDC hDC = pd.CreatePrinterDC();
    pd.m_pd.hDevNames = NULL;   // still ours
    pd.m_pd.hDevMode = NULL;
    if (hDC == NULL)
        return FALSE;
    // Attach overwrites the handle that dc holds, so the old context is deleted first, and only
    // once the new one exists.
    dc.DeleteDC();
    dc.Attach(hDC);
    return TRUE;
}
