// Documents: the view list, updates, the modified flag, opening, safe
// saving, Save As with the file dialog, closing and self-deletion.
#include "afximpl.h"
#include <afxdlgs.h>

// Keeps a document's data in step with its views, their frames and its file. The view list steers
// its life: when the last view goes and m_bAutoDelete is set, the document closes and deletes
// itself, so a caller must not count on it after RemoveView or OnCloseDocument. Save commands pass
// through DoSave to OnSaveDocument, and loading goes through OnOpenDocument; both exchange the
// data in Serialize and report failures through ReportSaveLoadException. Neither sets the path
// name, which is left to their callers.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument()
    : m_bAutoDelete(TRUE), m_bEmbedded(FALSE), m_pDocTemplate(NULL), m_bModified(FALSE)
{
}

CDocument::~CDocument()
{
    // Views still around (a caller deleting the document directly) forget it.
    while (!m_viewList.IsEmpty())
    {
        // RemoveView is not used here: with m_bAutoDelete set it would end in OnCloseDocument and
        // a second delete of this object.
        CView* pView = (CView*)m_viewList.RemoveHead();
        pView->m_pDocument = NULL;
    }
    if (m_pDocTemplate != NULL)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    TCHAR szFullPath[MAX_PATH];
    if (!AfxFullPath(szFullPath, lpszPathName))
        lstrcpyn(szFullPath, lpszPathName, MAX_PATH);
    m_strPathName = szFullPath;

    // The title is the file's name.
    LPCTSTR pszName = szFullPath;
    // CharNextA steps over double-byte characters whole, so a second byte equal to a backslash is
    // not taken for one. C:\docs\a.txt gives the title a.txt.
    for (LPCTSTR p = szFullPath; *p != '\0'; p = ::CharNextA(p))
        if (*p == '\\' || *p == '/' || *p == ':')
            pszName = p + 1;
    SetTitle(pszName);

    if (bAddToMRU)
    {
        CWinApp* pApp = AfxGetApp();
        if (pApp != NULL)
            pApp->AddToRecentFileList(m_strPathName);
    }
}

// ---------------------------------------------------------------------------
// Views

POSITION CDocument::GetFirstViewPosition() const
{
    return m_viewList.GetHeadPosition();
}

CView* CDocument::GetNextView(POSITION& rPosition) const
{
    return (CView*)m_viewList.GetNext(rPosition);
}

void CDocument::AddView(CView* pView)
{
    if (pView == NULL || m_viewList.Find(pView) != NULL)
        return;
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    POSITION pos = m_viewList.Find(pView);
    if (pos == NULL)
        return;
    m_viewList.RemoveAt(pos);
    // Cleared before the call below, after which this object may no longer exist.
    pView->m_pDocument = NULL;
    OnChangedViewList();   // may delete the document
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    POSITION pos = GetFirstViewPosition();
    while (pos != NULL)
    {
        // The position moves on before OnUpdate runs, so a view may remove itself from the list
        // there. With a NULL pSender every view is updated.
        CView* pView = GetNextView(pos);
        if (pView != pSender)
            pView->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::OnChangedViewList()
{
    if (m_viewList.IsEmpty() && m_bAutoDelete)
    {
        OnCloseDocument();
        // The document may be gone by now. While OnCloseDocument runs, m_bAutoDelete is FALSE,
        // which keeps this branch from being entered again.
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts()
{
    // Frames holding one of the document's views, each counted once.
    CPtrList frames;
    POSITION pos = GetFirstViewPosition();
    while (pos != NULL)
    {
        CView* pView = GetNextView(pos);
        if (pView->m_hWnd == NULL || !pView->IsWindowVisible())
            continue;
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (pFrame != NULL && frames.Find(pFrame) == NULL)
            frames.AddTail(pFrame);
    }
    int nFrames = (int)frames.GetCount();
    int iFrame = 1;
    for (pos = frames.GetHeadPosition(); pos != NULL;)
    {
        CFrameWnd* pFrame = (CFrameWnd*)frames.GetNext(pos);
        // 0 stands for a single frame, which needs no number; two frames get 1 and 2. Frames with
        // only hidden views are not counted.
        pFrame->m_nWindow = nFrames == 1 ? 0 : iFrame++;
        pFrame->OnUpdateFrameTitle(TRUE);
    }
}

// ---------------------------------------------------------------------------
// Life of the document

void CDocument::DeleteContents() {}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// The caller owns the returned file and gives it back through ReleaseFile. On failure the cause is
// in pError.
CFile* CDocument::GetFile(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    CFile* pFile = new CFile;
    if (!pFile->Open(lpszFileName, nOpenFlags, pError))
    {
        delete pFile;
        return NULL;
    }
    return pFile;
}

void CDocument::ReleaseFile(CFile* pFile, BOOL bAbort)
{
    if (pFile == NULL)
        return;
    // Abort closes without throwing, which suits exception handlers. If Close throws, the delete
    // below is not reached, so the caller's handler can still release the same file with bAbort
    // set.
    if (bAbort)
        pFile->Abort();
    else
        pFile->Close();
    delete pFile;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    CFileException fe;
    CFile* pFile = GetFile(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe);
    if (pFile == NULL)
    {
        ReportSaveLoadException(lpszPathName, &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }

    // Done only after the file is open: a failed open leaves the old contents in place.
    DeleteContents();
    SetModifiedFlag();   // dirty while loading
    try
    {
        // bNoFlushOnDelete keeps the archive's destructor from flushing while an exception
        // unwinds. The archive is gone before the handler releases the file it uses.
        CArchive loadArchive(pFile, CArchive::load | CArchive::bNoFlushOnDelete);
        // An empty file opens as an empty document; reading from it would throw.
        if (pFile->GetLength() != 0)
            Serialize(loadArchive);
        loadArchive.Close();
        ReleaseFile(pFile, FALSE);
    }
    catch (CException* e)
    {
        ReleaseFile(pFile, TRUE);
        DeleteContents();
        ReportSaveLoadException(lpszPathName, e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        e->Delete();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

// A name for the new file beside lpszPathName (same folder, so that the
// final move is a rename).
CString AfxTempNameBeside(LPCTSTR lpszPathName)
{
    CString strDir = lpszPathName;
    int nSlash = -1;
    for (int i = 0; i < strDir.GetLength(); i++)
    {
        if (IsDBCSLeadByte((BYTE)strDir[i]))
            i++;
        else if (strDir[i] == '\\' || strDir[i] == '/' || strDir[i] == ':')
            nSlash = i;
    }
    // C:\docs\a.txt has its last separator at index 7 and gives C:\docs\; a bare name gives the
    // current folder.
    strDir = nSlash >= 0 ? strDir.Left(nSlash + 1) : CString(".\\");
    char szTemp[MAX_PATH];
    // GetTempFileName wants 14 characters to spare. With 0 as the number it also creates the file,
    // so the caller has one to delete on failure. An empty result means that no name could be
    // made.
    if (strDir.GetLength() + 14 >= MAX_PATH || ::GetTempFileNameA(strDir, "qsv", 0, szTemp) == 0)
        return CString();
    return szTemp;
}


BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName)
{
    // The document goes into a new file beside the old one; only a complete
    // write replaces it.
    CString strTemp = AfxTempNameBeside(lpszPathName);
    CFileException fe;
    CFile* pFile = strTemp.IsEmpty() ? NULL
        : GetFile(strTemp, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe);
    if (pFile == NULL)
    {
        if (!strTemp.IsEmpty())
            ::DeleteFileA(strTemp);
        // No cause recorded means that there was no temporary name to open, so the path is blamed.
        if (fe.m_cause == CFileException::none)
            fe.m_cause = CFileException::badPath;
        ReportSaveLoadException(lpszPathName, &fe, TRUE, AFX_IDP_INVALID_FILENAME);
        return FALSE;
    }

    try
    {
        CArchive saveArchive(pFile, CArchive::store | CArchive::bNoFlushOnDelete);
        Serialize(saveArchive);
        saveArchive.Close();
        pFile->Flush();
        ReleaseFile(pFile, FALSE);
        // The file had to be closed before it can be moved; NULL tells the handler that it is
        // already released.
        pFile = NULL;
        // The old file stays untouched until this point. A failed move throws into the handler
        // below, which deletes the new file.
        if (!::MoveFileExA(strTemp, lpszPathName,
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            CFileException::ThrowOsError((LONG)::GetLastError(), lpszPathName);
    }
    catch (CException* e)
    {
        if (pFile != NULL)
            ReleaseFile(pFile, TRUE);
        ::DeleteFileA(strTemp);
        ReportSaveLoadException(lpszPathName, e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        e->Delete();
        return FALSE;
    }
    // Cleared only now, so that a failed save does not mark the document as saved.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving,
                                        UINT nIDPDefault)
{
    if (e != NULL && e->IsKindOf(RUNTIME_CLASS(CUserException)))
        return;   // the user was told already

    // The default message stands for other exception types and for the causes below that only
    // break.
    UINT nIDP = nIDPDefault;
    CString prompt;
    if (e != NULL && e->IsKindOf(RUNTIME_CLASS(CFileException)))
    {
        switch (((CFileException*)e)->m_cause)
        {
        case CFileException::fileNotFound:
        case CFileException::badPath:
            nIDP = AFX_IDP_FAILED_INVALID_PATH;
            break;
        case CFileException::diskFull:
            nIDP = AFX_IDP_FAILED_DISK_FULL;
            break;
        case CFileException::accessDenied:
        case CFileException::sharingViolation:
            nIDP = bSaving ? AFX_IDP_FAILED_ACCESS_WRITE : AFX_IDP_FAILED_ACCESS_READ;
            break;
        case CFileException::badSeek:
        case CFileException::generic:
        case CFileException::tooManyOpenFiles:
        case CFileException::invalidFile:
        case CFileException::hardIO:
        case CFileException::directoryFull:
            break;
        default:
            nIDP = bSaving ? AFX_IDP_FAILED_IO_ERROR_WRITE : AFX_IDP_FAILED_IO_ERROR_READ;
            break;
        }
    }
    else if (e != NULL && e->IsKindOf(RUNTIME_CLASS(CArchiveException)))
        nIDP = bSaving ? AFX_IDP_FAILED_IO_ERROR_WRITE : AFX_IDP_FAILED_INVALID_FORMAT;
    else if (e != NULL && e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
        nIDP = AFX_IDP_FAILED_MEMORY_ALLOC;

    CString strName = lpszPathName != NULL ? lpszPathName : "";
    if (strName.IsEmpty())
        strName.LoadString(AFX_IDS_UNNAMED_FILE);
    AfxFormatString1(prompt, nIDP, strName);
    AfxMessageBox(prompt, MB_ICONEXCLAMATION, nIDP);
}

void CDocument::OnCloseDocument()
{
    // Closing the frames removes the views; the document must not delete
    // itself half way.
    BOOL bAutoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    // The head is taken anew each time, since one frame may hold several views and take them all
    // with it. Each pass must remove at least the head or the loop would not end; RemoveView is
    // the last resort.
    while (!m_viewList.IsEmpty())
    {
        CView* pView = (CView*)m_viewList.GetHead();
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (pFrame != NULL)
        {
            PreCloseFrame(pFrame);
            // The view may be deleted along with its frame, so afterwards pView is first compared
            // by address and used only if it is still listed.
            pFrame->DestroyWindow();
        }
        // A view outside any frame, or whose frame kept it, is let go.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == pView)
        {
            if (pView->m_hWnd != NULL)
                pView->DestroyWindow();
            if (!m_viewList.IsEmpty() && m_viewList.GetHead() == pView)
                RemoveView(pView);
        }
    }
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    // With m_bAutoDelete FALSE the object stays, emptied and without views.
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrameArg)
{
    // Another frame still shows the document: closing this one loses nothing.
    POSITION pos = GetFirstViewPosition();
    while (pos != NULL)
    {
        CView* pView = GetNextView(pos);
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (pFrame != NULL && pFrame != pFrameArg)
            return TRUE;
    }
    return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

// TRUE means the caller may go on closing, also when the user chose No; a cancelled or failed save
// gives FALSE and keeps the document open.
BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;

    CString name = m_strPathName;
    if (name.IsEmpty())
        name = m_strTitle;
    if (name.IsEmpty())
        name.LoadString(AFX_IDS_UNTITLED);
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE))
    {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    case IDNO:
        return TRUE;
    default:
        // A message box that could not be shown returns 0, which must not count as permission to
        // drop the changes.
        return FALSE;
    }
}

BOOL CDocument::DoFileSave()
{
    DWORD dwAttrib = m_strPathName.IsEmpty() ? INVALID_FILE_ATTRIBUTES
                                             : ::GetFileAttributesA(m_strPathName);
    // INVALID_FILE_ATTRIBUTES has all bits set, read-only among them, so it is ruled out first. A
    // file missing from the disk is therefore written again under its old name.
    if (m_strPathName.IsEmpty()
        || (dwAttrib != INVALID_FILE_ATTRIBUTES && (dwAttrib & FILE_ATTRIBUTE_READONLY)))
        return DoSave(NULL);   // no name yet, or a read-only file: ask for one
    return DoSave(m_strPathName);
}

// NULL or an empty name asks the user. With bReplace TRUE the new name becomes the document's own
// once the save has succeeded; FALSE writes a copy and keeps the old name.
BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    CString newName = lpszPathName != NULL ? lpszPathName : "";
    if (newName.IsEmpty())
    {
        CDocTemplate* pTemplate = GetDocTemplate();
        newName = m_strPathName;
        if (bReplace && newName.IsEmpty())
        {
            // The title, without characters a file name cannot hold, with
            // the document type's extension.
            newName = m_strTitle;
            int iBad = newName.FindOneOf(" #%;/\\");
            // The title is cut at the first such character: "Report #2" becomes "Report", and an
            // extension such as .txt is added.
            if (iBad != -1)
                newName.ReleaseBuffer(iBad);
            CString strExt;
            if (pTemplate != NULL && pTemplate->GetDocString(strExt, CDocTemplate::filterExt)
                && !strExt.IsEmpty())
                newName += strExt;
        }
        CWinApp* pApp = AfxGetApp();
        if (pApp == NULL
            || !pApp->DoPromptFileName(newName, bReplace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY,
                                       OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, pTemplate))
            return FALSE;   // cancelled
    }

    CWaitCursor wait;
    if (!OnSaveDocument(newName))
        return FALSE;   // told already; the file on disk is as it was
    if (bReplace)
        SetPathName(newName);
    return TRUE;
}

HMENU CDocument::GetDefaultMenu() { return NULL; }
HACCEL CDocument::GetDefaultAccelerator() { return NULL; }

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Then the template (commands common to a kind of document).
    return m_pDocTemplate != NULL && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    // May delete this object, so no member may be used after it.
    OnCloseDocument();
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    // NULL makes DoSave ask for a name even when the document has one.
    DoSave(NULL);
}

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()
