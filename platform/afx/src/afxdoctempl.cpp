// Document templates and the document manager: the template's strings and
// menus, new and opened documents in new frames, matching a file to its
// template, File New and Open, shell registration and the shell's DDE
// commands.
#include "afximpl.h"
#include <afxdlgs.h>

#include <string>

// Ties a file to a kind of document and brings up the document, frame and view for it. CDocManager
// keeps the list of templates; a file name from the user, the shell or DDE is normalised, put to
// the templates through MatchDocType, and handed to the best match's OpenDocumentFile. The
// template then creates the document, the frame around it and finally the contents, in that order,
// and undoes the earlier steps when a later one fails. The template's one string resource, read
// through GetDocString, also supplies the default titles, the file dialog filters and the registry
// entries. Templates must be added with AddDocTemplate, which loads those strings, before the
// manager can match, prompt or register with them.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CDocManager, CObject)

// ---------------------------------------------------------------------------
// Template

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_nIDServerResource(0), m_nIDEmbeddingResource(0),
      m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass),
      m_pOleFrameClass(NULL), m_pOleViewClass(NULL), m_hMenuInPlaceServer(NULL),
      m_hAccelInPlaceServer(NULL), m_hMenuEmbedding(NULL), m_hAccelEmbedding(NULL),
      m_bAutoDelete(TRUE)
{
}

// The accelerator tables need no matching call, because Windows frees tables loaded from resources
// by itself. Menus not attached to a window are not freed until the process ends, so they are
// destroyed here.
CDocTemplate::~CDocTemplate()
{
    if (m_hMenuInPlaceServer != NULL)
        ::DestroyMenu(m_hMenuInPlaceServer);
    if (m_hMenuEmbedding != NULL)
        ::DestroyMenu(m_hMenuEmbedding);
}

namespace {

// Does nothing for identifier 0 or when the menu is already there, so it can be called again
// without leaking a menu. The menu handle alone is the guard: when it is set, the accelerators are
// not looked for either.
void LoadMenuAndAccel(UINT nID, HMENU& hMenu, HACCEL& hAccel)
{
    if (nID == 0 || hMenu != NULL)
        return;
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE(nID), RT_MENU);
    if (hInst != NULL)
        hMenu = ::LoadMenuA(hInst, MAKEINTRESOURCE(nID));
    // Looked up separately from the menu, since the two resources may sit in different modules and
    // either may be absent.
    hInst = AfxFindResourceHandle(MAKEINTRESOURCE(nID), RT_ACCELERATOR);
    if (hInst != NULL)
        hAccel = ::LoadAcceleratorsA(hInst, MAKEINTRESOURCE(nID));
}

} // namespace

// Repeated calls are harmless: strings already present are kept, and menus already loaded are not
// loaded twice. AddDocTemplate calls this before the template enters the list.
void CDocTemplate::LoadTemplate()
{
    if (m_strDocStrings.IsEmpty())
        m_strDocStrings.LoadString(m_nIDResource);
    LoadMenuAndAccel(m_nIDEmbeddingResource, m_hMenuEmbedding, m_hAccelEmbedding);
    LoadMenuAndAccel(m_nIDServerResource, m_hMenuInPlaceServer, m_hAccelInPlaceServer);
}

// May come before or after LoadTemplate, because both load through the same guarded helper. A menu
// that is already loaded stays, even when a second call passes a different identifier.
void CDocTemplate::SetServerInfo(UINT nIDOleEmbedding, UINT nIDOleInPlaceServer,
                                 CRuntimeClass* pOleFrameClass, CRuntimeClass* pOleViewClass)
{
    m_nIDEmbeddingResource = nIDOleEmbedding;
    m_nIDServerResource = nIDOleInPlaceServer;
    m_pOleFrameClass = pOleFrameClass;
    m_pOleViewClass = pOleViewClass;
    LoadMenuAndAccel(m_nIDEmbeddingResource, m_hMenuEmbedding, m_hAccelEmbedding);
    LoadMenuAndAccel(m_nIDServerResource, m_hMenuInPlaceServer, m_hAccelInPlaceServer);
}

CFrameWnd* CDocTemplate::CreateOleFrame(CWnd* pParentWnd, CDocument* pDoc, BOOL bCreateView)
{
    // The class is tested before anything is created, so the cast of the new object below cannot
    // meet a type that is not a frame.
    if (m_pOleFrameClass == NULL || !m_pOleFrameClass->IsDerivedFrom(RUNTIME_CLASS(CFrameWnd)))
        return NULL;
    CCreateContext context;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewDocTemplate = this;
    // Without bCreateView the view class stays unset in the context, which leaves the frame
    // without a view from this template. With it, the in-place view class is preferred and the
    // ordinary one is the fallback.
    if (bCreateView)
        context.m_pNewViewClass = m_pOleViewClass != NULL ? m_pOleViewClass : m_pViewClass;
    CFrameWnd* pFrame = (CFrameWnd*)m_pOleFrameClass->CreateObject();
    if (pFrame == NULL)
        return NULL;
    // A child of the container's window; the frame class loads what it needs.
    if (!pFrame->LoadFrame(m_nIDServerResource, WS_CHILD | WS_CLIPSIBLINGS, pParentWnd, &context))
        return NULL;   // the frame went with its window
    return pFrame;
}

// The enum value is used directly as the position of the substring, so the order of DocStringIndex
// and the order of the parts in the string resource must agree. Callers test both the result and
// for an empty string, as a part can be present but blank.
BOOL CDocTemplate::GetDocString(CString& rString, enum DocStringIndex index) const
{
    return AfxExtractSubString(rString, m_strDocStrings, (int)index);
}

// Sets just the back pointer. A derived template that keeps documents has to extend this and
// RemoveDocument together, or the pointer and its list drift apart.
void CDocTemplate::AddDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = this;
}

// Clears the pointer only while it still names this template, so a document that has since moved
// to another one keeps its new owner.
void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    if (pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = NULL;
}

// Answers in falling order of certainty: a document that already holds the file, then a matching
// extension, then yesAttemptForeign for everything else. This version therefore never turns a file
// down; rpDocMatch is set just for yesAlreadyOpen and is NULL otherwise.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch)
{
    rpDocMatch = NULL;
    POSITION pos = GetFirstDocPosition();
    while (pos != NULL)
    {
        CDocument* pDoc = GetNextDoc(pos);
        // A document that was never saved has an empty path and is skipped, so it cannot be taken
        // for the file.
        if (!pDoc->GetPathName().IsEmpty() && AfxComparePath(pDoc->GetPathName(), lpszPathName))
        {
            rpDocMatch = pDoc;
            return yesAlreadyOpen;
        }
    }
    // The extension of the template's filter, compared without case.
    CString strFilterExt;
    if (GetDocString(strFilterExt, filterExt) && !strFilterExt.IsEmpty())
    {
        LPCTSTR lpszDot = NULL;
        // Finds the last dot of the last path component. For "C:\v1.2\readme" the dot in "v1.2" is
        // forgotten at the next backslash, leaving no extension; for "a.tar.gz" the result is
        // ".gz". CharNextA steps over double-byte characters whole, since the second byte of one
        // can have the value of a backslash.
        for (LPCTSTR p = lpszPathName; *p != '\0'; p = ::CharNextA(p))
        {
            if (*p == '.')
                lpszDot = p;
            else if (*p == '\\' || *p == '/')
                lpszDot = NULL;
        }
        // lpszDot points at the dot itself, so the template's filter extension has to include it,
        // as in ".txt".
        if (lpszDot != NULL && lstrcmpiA(lpszDot, strFilterExt) == 0)
            return yesAttemptNative;
    }
    return yesAttemptForeign;
}

// Returns a document already attached to this template, or NULL when there is no class, creation
// fails or the class is not a document. The caller must dispose of it if the following steps fail.
CDocument* CDocTemplate::CreateNewDocument()
{
    if (m_pDocClass == NULL)
        return NULL;
    CObject* pObject = m_pDocClass->CreateObject();
    if (pObject == NULL)
        return NULL;
    // The class is known only at run time, so the object is checked before the cast.
    if (!pObject->IsKindOf(RUNTIME_CLASS(CDocument)))
    {
        delete pObject;   // the template names no document class
        return NULL;
    }
    CDocument* pDocument = (CDocument*)pObject;
    AddDocument(pDocument);
    return pDocument;
}

// The context carries the document and the view class to the frame, which can build its view while
// it loads. pOther may be NULL; it is passed on as the current frame.
CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    if (m_pFrameClass == NULL)
        return NULL;
    CObject* pObject = m_pFrameClass->CreateObject();
    if (pObject == NULL)
        return NULL;
    if (!pObject->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
    {
        delete pObject;
        return NULL;
    }
    CFrameWnd* pFrame = (CFrameWnd*)pObject;
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, NULL, &context))
        return NULL;   // the frame deleted itself with its window
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// Stops at the first document that refuses, and the caller is expected to abandon closing.
// Documents asked before it may already have been saved by then.
BOOL CDocTemplate::SaveAllModified()
{
    POSITION pos = GetFirstDocPosition();
    while (pos != NULL)
    {
        CDocument* pDoc = GetNextDoc(pos);
        if (!pDoc->SaveModified())
            return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // Each close takes the document out of the list.
    POSITION pos;
    // Starts again from the head each time, because closing a document changes the list and would
    // leave a saved position pointing at a removed entry.
    while ((pos = GetFirstDocPosition()) != NULL)
    {
        CDocument* pDoc = GetNextDoc(pos);
        // Read before the close, since a document with this flag set may have deleted itself by
        // the time OnCloseDocument returns. Without the removal that follows for the others, a
        // document that stays would remain at the head and the loop would not end.
        BOOL bAutoDelete = pDoc->m_bAutoDelete;
        pDoc->OnCloseDocument();
        if (!bAutoDelete)
            RemoveDocument(pDoc);   // a document that stays is no longer ours to close
    }
}

// ---------------------------------------------------------------------------
// Multiple-document template

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass,
                                     CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_hMenuShared(NULL),
      m_hAccelTable(NULL), m_nUntitledCount(0)
{
}

// The documents themselves are not deleted. Their back pointers are cleared so that none of them
// calls into a template that is gone.
CMultiDocTemplate::~CMultiDocTemplate()
{
    // Documents left behind forget their template.
    while (!m_docList.IsEmpty())
    {
        CDocument* pDoc = (CDocument*)m_docList.RemoveHead();
        pDoc->m_pDocTemplate = NULL;
    }
    if (m_hMenuShared != NULL)
        ::DestroyMenu(m_hMenuShared);
}

// The base loads the strings and the embedding and in-place menus; this adds the menu and
// accelerators of the template's main resource, kept in the template and released with it.
void CMultiDocTemplate::LoadTemplate()
{
    CDocTemplate::LoadTemplate();
    LoadMenuAndAccel(m_nIDResource, m_hMenuShared, m_hAccelTable);
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const
{
    return m_docList.GetHeadPosition();
}

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const
{
    return (CDocument*)m_docList.GetNext(rPos);
}

// The search keeps a document from being listed twice, which would make it count twice in
// GetOpenDocumentCount and leave a stale entry after one RemoveDocument.
void CMultiDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    if (m_docList.Find(pDoc) == NULL)
        m_docList.AddTail(pDoc);
}

// A document that is not in the list is ignored, so a second removal does no harm.
void CMultiDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    POSITION pos = m_docList.Find(pDoc);
    if (pos != NULL)
        m_docList.RemoveAt(pos);
}

// Appends the next number to the template's document name, or to the general untitled name if it
// has none. With the name "Chart" and two new documents made so far, the title is "Chart3". The
// counter is not changed here; OpenDocumentFile advances it once the document is really there.
void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString strDocName;
    if (!GetDocString(strDocName, docName) || strDocName.IsEmpty())
        strDocName.LoadString(AFX_IDS_UNTITLED);
    CString strNum;
    strNum.Format("%u", m_nUntitledCount + 1);
    pDocument->SetTitle(strDocName + strNum);
}

// A NULL path means a new, untitled document. Returns NULL on failure, after the document and
// frame have been dealt with, so the caller has nothing to release.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* pDocument = CreateNewDocument();
    if (pDocument == NULL)
    {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return NULL;
    }
    // The document must outlive a frame that fails half way.
    BOOL bAutoDelete = pDocument->m_bAutoDelete;
    // While the flag is off, a frame that is torn down during creation does not take the document
    // along. The pointer is thus still valid when the flag is restored, and the failure branch
    // below can delete it exactly once.
    pDocument->m_bAutoDelete = FALSE;
    CFrameWnd* pFrame = CreateNewFrame(pDocument, NULL);
    pDocument->m_bAutoDelete = bAutoDelete;
    if (pFrame == NULL)
    {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        delete pDocument;
        return NULL;
    }

    if (lpszPathName == NULL)
    {
        SetDefaultTitle(pDocument);
        // A new document that is not to be shown is taken to be an embedded one. The flag is set
        // before OnNewDocument so that the document can already see it there.
        if (!bMakeVisible)
            pDocument->m_bEmbedded = TRUE;
        if (!pDocument->OnNewDocument())
        {
            // Told already; the frame takes the document with it.
            pFrame->DestroyWindow();
            return NULL;
        }
        // Counted only after success, so the number of a new document that failed is given to the
        // next one.
        m_nUntitledCount++;
    }
    else
    {
        CWaitCursor wait;
        if (!pDocument->OnOpenDocument(lpszPathName))
        {
            pFrame->DestroyWindow();
            return NULL;
        }
        // Set after loading, so that the document is not given the new path by this step when the
        // load fails.
        pDocument->SetPathName(lpszPathName);
    }
    // Comes last because the views get their first update here and must find the document already
    // filled.
    InitialUpdateFrame(pFrame, pDocument, bMakeVisible);
    return pDocument;
}

// ---------------------------------------------------------------------------
// Document manager

CDocManager::CDocManager() : m_bShellOpen(FALSE) {}

// Templates added to the manager belong to it, except those with m_bAutoDelete off, which their
// creator must delete.
CDocManager::~CDocManager()
{
    while (!m_templateList.IsEmpty())
    {
        CDocTemplate* pTemplate = (CDocTemplate*)m_templateList.RemoveHead();
        if (pTemplate->m_bAutoDelete)
            delete pTemplate;
    }
}

// NULL and a template already in the list are ignored. The duplicate test matters for ownership: a
// template listed twice would be deleted twice by the destructor.
void CDocManager::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (pTemplate == NULL || m_templateList.Find(pTemplate) != NULL)
        return;
    pTemplate->LoadTemplate();
    m_templateList.AddTail(pTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const
{
    return m_templateList.GetHeadPosition();
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const
{
    return (CDocTemplate*)m_templateList.GetNext(pos);
}

// One refusal ends the whole round, and the remaining templates are not asked.
BOOL CDocManager::SaveAllModified()
{
    for (POSITION pos = m_templateList.GetHeadPosition(); pos != NULL;)
    {
        CDocTemplate* pTemplate = (CDocTemplate*)m_templateList.GetNext(pos);
        if (!pTemplate->SaveAllModified())
            return FALSE;
    }
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession)
{
    for (POSITION pos = m_templateList.GetHeadPosition(); pos != NULL;)
    {
        CDocTemplate* pTemplate = (CDocTemplate*)m_templateList.GetNext(pos);
        pTemplate->CloseAllDocuments(bEndSession);
    }
}

// OnDDECommand compares this count before and after opening a file to learn whether the file was
// open already.
int CDocManager::GetOpenDocumentCount()
{
    int nOpen = 0;
    for (POSITION pos = m_templateList.GetHeadPosition(); pos != NULL;)
    {
        CDocTemplate* pTemplate = (CDocTemplate*)m_templateList.GetNext(pos);
        for (POSITION pos2 = pTemplate->GetFirstDocPosition(); pos2 != NULL;)
        {
            // Called just to move pos2 on; the document it returns is not needed.
            pTemplate->GetNextDoc(pos2);
            nOpen++;
        }
    }
    return nOpen;
}

// Returns the document now holding the file, whether it was opened here or was open before, and
// NULL when the name is unusable or opening fails.
CDocument* CDocManager::OpenDocumentFile(LPCTSTR lpszFileName)
{
    if (lpszFileName == NULL || *lpszFileName == '\0')
        return NULL;
    // The shell may hand the name over in quotes.
    CString strName = lpszFileName;
    // Drops a leading quote and then cuts at the next one, so "C:\My Files\a.txt" in quotes loses
    // both of them, and anything after the closing quote is dropped too.
    if (strName[0] == '"')
        strName = strName.Mid(1);
    int nQuote = strName.Find('"');
    if (nQuote >= 0)
        strName = strName.Left(nQuote);
    TCHAR szPath[MAX_PATH];
    // The full path is needed for matching, since a relative name would not compare equal to the
    // path of an open document.
    if (strName.IsEmpty() || !AfxFullPath(szPath, strName))
    {
        CString prompt;
        AfxFormatString1(prompt, AFX_IDP_INVALID_FILENAME, strName);
        AfxMessageBox(prompt, MB_ICONEXCLAMATION, AFX_IDP_INVALID_FILENAME);
        return NULL;
    }

    // The template most sure of the file; one holding it already wins.
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    CDocTemplate* pBestTemplate = NULL;
    CDocument* pOpenDocument = NULL;
    for (POSITION pos = m_templateList.GetHeadPosition(); pos != NULL;)
    {
        CDocTemplate* pTemplate = (CDocTemplate*)m_templateList.GetNext(pos);
        CDocument* pMatch = NULL;
        CDocTemplate::Confidence match = pTemplate->MatchDocType(szPath, pMatch);
        // Strictly greater, so between equal answers the template added first wins. If no template
        // knows the extension and all answer yesAttemptForeign, the file goes to the first one in
        // the list.
        if (match > bestMatch)
        {
            bestMatch = match;
            pBestTemplate = pTemplate;
        }
        if (match == CDocTemplate::yesAlreadyOpen)
        {
            pOpenDocument = pMatch;
            break;
        }
    }

    // The file is not loaded a second time; its first view's frame is brought forward instead. A
    // document without views is returned as it is.
    if (pOpenDocument != NULL)
    {
        POSITION pos = pOpenDocument->GetFirstViewPosition();
        if (pos != NULL)
        {
            CView* pView = pOpenDocument->GetNextView(pos);
            CFrameWnd* pFrame = pView->GetParentFrame();
            if (pFrame != NULL)
                pFrame->ActivateFrame();
            CWinApp* pApp = AfxGetApp();
            CWnd* pMainWnd = pApp != NULL ? pApp->m_pMainWnd : NULL;
            // In an MDI program the document's frame is a child of the main one, so both have to
            // be activated. When they are the same window, the second call is skipped.
            if (pMainWnd != NULL && pMainWnd != pFrame && pMainWnd->IsFrameWnd())
                ((CFrameWnd*)pMainWnd)->ActivateFrame();
        }
        return pOpenDocument;
    }
    if (pBestTemplate == NULL)
    {
        AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC);
        return NULL;
    }
    return pBestTemplate->OpenDocumentFile(szPath);
}

namespace {

// File New's choice between the kinds of document.
class CNewTypeDlg : public CDialog
{
public:
    CNewTypeDlg(CPtrList* pList) : CDialog(AFX_IDD_NEWTYPEDLG), m_pSelected(NULL), m_pList(pList)
    {
    }
    // Valid after DoModal returns IDOK. It points into the manager's list and is not owned by the
    // dialog; NULL means nothing was selected.
    CDocTemplate* m_pSelected;

protected:
    CPtrList* m_pList;
    virtual BOOL OnInitDialog()
    {
        CListBox* pListBox = (CListBox*)GetDlgItem(AFX_IDC_LISTBOX);
        if (pListBox == NULL)
            return FALSE;
        for (POSITION pos = m_pList->GetHeadPosition(); pos != NULL;)
        {
            CDocTemplate* pTemplate = (CDocTemplate*)m_pList->GetNext(pos);
            CString strTypeName;
            // A template without a File New name is left out, which is how a document type is kept
            // from being offered here.
            if (pTemplate->GetDocString(strTypeName, CDocTemplate::fileNewName)
                && !strTypeName.IsEmpty())
            {
                // A sorted list box may place the entry anywhere, so the template is attached to
                // the index returned and not to a running count. OnOK reads it back from there.
                int nIndex = pListBox->AddString(strTypeName);
                if (nIndex >= 0)
                    pListBox->SetItemDataPtr(nIndex, pTemplate);
            }
        }
        // With no entry to choose, the dialog ends as cancelled; otherwise the first is
        // preselected, so pressing Enter at once yields a template.
        int nTemplates = pListBox->GetCount();
        if (nTemplates == 0)
            EndDialog(IDCANCEL);
        else
            pListBox->SetCurSel(0);
        return CDialog::OnInitDialog();
    }
    virtual void OnOK()
    {
        CListBox* pListBox = (CListBox*)GetDlgItem(AFX_IDC_LISTBOX);
        int nIndex = pListBox != NULL ? pListBox->GetCurSel() : -1;
        m_pSelected = nIndex >= 0 ? (CDocTemplate*)pListBox->GetItemDataPtr(nIndex) : NULL;
        CDialog::OnOK();
    }
    afx_msg void OnDblClk() { OnOK(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNewTypeDlg, CDialog)
    ON_LBN_DBLCLK(AFX_IDC_LISTBOX, OnDblClk)
END_MESSAGE_MAP()

} // namespace

// With a single template the question is skipped. Cancelling the dialog, or leaving it with no
// selection, creates nothing.
void CDocManager::OnFileNew()
{
    if (m_templateList.IsEmpty())
    {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return;
    }
    CDocTemplate* pTemplate = (CDocTemplate*)m_templateList.GetHead();
    if (m_templateList.GetCount() > 1)
    {
        // The user picks the kind.
        CNewTypeDlg dlg(&m_templateList);
        if (dlg.DoModal() != IDOK || dlg.m_pSelected == NULL)
            return;
        pTemplate = dlg.m_pSelected;
    }
    // NULL asks for a new document; any failure has been dealt with inside, so the result is not
    // looked at.
    pTemplate->OpenDocumentFile(NULL);
}

// Goes through the application object instead of calling this class's own OpenDocumentFile, so
// that an application overriding that function also sees files chosen here.
void CDocManager::OnFileOpen()
{
    CString newName;
    if (!DoPromptFileName(newName, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE,
                          NULL))
        return;
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
        pApp->OpenDocumentFile(newName);
}

namespace {

// "Name (*.ext)\0*.ext\0"; the first template's extension becomes the
// default one.
void AppendFilterSuffix(std::string& filter, OPENFILENAMEA& ofn, CDocTemplate* pTemplate,
                        CString* pstrDefaultExt)
{
    CString strFilterExt, strFilterName;
    // A template lacking either the extension or the filter name adds nothing, which keeps the
    // filter string in complete pairs.
    if (pTemplate->GetDocString(strFilterExt, CDocTemplate::filterExt) && !strFilterExt.IsEmpty()
        && pTemplate->GetDocString(strFilterName, CDocTemplate::filterName)
        && !strFilterName.IsEmpty())
    {
        if (pstrDefaultExt != NULL)
        {
            *pstrDefaultExt = ((LPCTSTR)strFilterExt) + 1;   // without the dot
            // Points into the caller's string, which must stay alive and unchanged until the
            // dialog has closed.
            ofn.lpstrDefExt = (LPCTSTR)*pstrDefaultExt;
            // nMaxCustFilter serves as a counter of the pairs added so far, and filter indexes
            // start at 1. For the first template the counter is 0, so index 1 is preselected.
            ofn.nFilterIndex = ofn.nMaxCustFilter + 1;
        }
        filter += (LPCTSTR)strFilterName;
        filter += '\0';
        filter += '*';
        filter += (LPCTSTR)strFilterExt;
        filter += '\0';
        ofn.nMaxCustFilter++;
    }
}

} // namespace

// With a template, the dialog offers its filter alone; with NULL, those of all templates that have
// one. "All files" follows in both cases. fileName supplies the initial name and is changed only
// when the user confirms.
BOOL CDocManager::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags,
                                   BOOL bOpenFileDialog, CDocTemplate* pTemplate)
{
    CFileDialog dlgFile(bOpenFileDialog, NULL, NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, NULL,
                        NULL);
    CString title;
    title.LoadString(nIDSTitle);
    dlgFile.m_ofn.Flags |= lFlags;

    // A std::string because the filter has zero bytes between its parts, where an ordinary C
    // string would end.
    std::string strFilter;
    CString strDefault;
    if (pTemplate != NULL)
        AppendFilterSuffix(strFilter, dlgFile.m_ofn, pTemplate, &strDefault);
    else
    {
        BOOL bFirst = TRUE;
        for (POSITION pos = m_templateList.GetHeadPosition(); pos != NULL;)
        {
            CDocTemplate* pT = (CDocTemplate*)m_templateList.GetNext(pos);
            AppendFilterSuffix(strFilter, dlgFile.m_ofn, pT, bFirst ? &strDefault : NULL);
            // Cleared after the first template even if that one had no filter, so the default
            // extension comes from the first template or from none.
            bFirst = FALSE;
        }
    }
    CString allFilter;
    allFilter.LoadString(AFX_IDS_ALLFILTER);
    strFilter += (LPCTSTR)allFilter;
    strFilter += '\0';
    strFilter += "*.*";
    strFilter += '\0';
    // The list of pairs ends with an empty string, hence a second zero byte after the last
    // pattern.
    strFilter += '\0';
    dlgFile.m_ofn.nMaxCustFilter = 0;   // counted filters above; no custom filter
    // Taken after the last append, because growing the string may move its buffer.
    dlgFile.m_ofn.lpstrFilter = strFilter.c_str();
    dlgFile.m_ofn.lpstrTitle = title;
    char szFile[MAX_PATH];
    // Copies at most MAX_PATH - 1 characters and always terminates them. The same buffer receives
    // the chosen path, so it has to be filled even when there is no initial name.
    lstrcpynA(szFile, fileName, MAX_PATH);
    dlgFile.m_ofn.lpstrFile = szFile;
    dlgFile.m_ofn.nMaxFile = MAX_PATH;
    int nResult = (int)dlgFile.DoModal();
    if (nResult == IDOK)
        fileName = szFile;
    return nResult == IDOK;
}

// ---------------------------------------------------------------------------
// Shell registration

namespace {

// Without a value name the key's default value is written. Missing keys along the path are created
// too, so one call suffices for a path such as "shell\open\command".
BOOL SetClassesKey(LPCTSTR lpszKey, LPCTSTR lpszValue, LPCTSTR lpszValueName = NULL)
{
    HKEY hKey;
    if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, lpszKey, 0, NULL, REG_OPTION_NON_VOLATILE,
                          KEY_SET_VALUE, NULL, &hKey, NULL) != ERROR_SUCCESS)
        return FALSE;
    // The size of a string value includes its terminating zero, hence the 1 added.
    LONG lResult = ::RegSetValueExA(hKey, lpszValueName, 0, REG_SZ, (const BYTE*)lpszValue,
                                    (DWORD)lstrlenA(lpszValue) + 1);
    ::RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS;
}

// Deletes a key and everything below it.
void DeleteClassesTree(LPCTSTR lpszKey)
{
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, lpszKey);
}

// A return of MAX_PATH means the path was cut off. That counts as failure, so that no truncated
// command reaches the registry.
CString ModulePath()
{
    char szPath[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(AfxGetInstanceHandle(), szPath, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return CString();
    return szPath;
}

} // namespace

// Writes, for each template with a usable type name, its description, its shell commands and the
// link from its extension. bCompat adds the icon, the print commands and the entry for new files.
// A failed type key skips that template and goes on with the next.
void CDocManager::RegisterShellFileTypes(BOOL bCompat)
{
    // The program's path is quoted in every command, and so is each
    // argument the shell fills in, so that blanks in either cannot split
    // the command line.
    CString strPathName = ModulePath();
    if (strPathName.IsEmpty())
        return;
    CString strQuoted = "\"" + strPathName + "\"";

    // Advanced in the loop header, so templates skipped by continue still use up a number and the
    // others keep their icons.
    int nTemplateIndex = 1;
    for (POSITION pos = m_templateList.GetHeadPosition(); pos != NULL; nTemplateIndex++)
    {
        CDocTemplate* pTemplate = (CDocTemplate*)m_templateList.GetNext(pos);
        CString strFileTypeId, strFileTypeName, strFilterExt;
        if (!pTemplate->GetDocString(strFileTypeId, CDocTemplate::regFileTypeId)
            || strFileTypeId.IsEmpty() || strFileTypeId.FindOneOf(" \\\"") != -1)
            continue;   // no registry name, or one that is no key name
        if (!pTemplate->GetDocString(strFileTypeName, CDocTemplate::regFileTypeName)
            || strFileTypeName.IsEmpty())
            strFileTypeName = strFileTypeId;
        if (!SetClassesKey(strFileTypeId, strFileTypeName))
            continue;

        if (bCompat)
        {
            // The template's icon: the n-th icon of the program (its first
            // when it has fewer).
            int nIcon = (int)(UINT_PTR)::ExtractIconA(AfxGetInstanceHandle(), strPathName, (UINT)-1);
            CString strIcon;
            // With three icons in the program, the first template gets ",1", the second ",2" and
            // the third ",0", because index 3 would be past the end. Icon 0 is thus left to the
            // program itself while there are enough.
            strIcon.Format("%s,%d", (LPCTSTR)strPathName, nTemplateIndex < nIcon ? nTemplateIndex : 0);
            SetClassesKey(strFileTypeId + "\\DefaultIcon", strIcon);
        }

        CString strOpen = strQuoted, strPrint = strQuoted, strPrintTo = strQuoted;
        if (m_bShellOpen)
        {
            // The command line only starts the program; the action arrives by DDE.
            strOpen += " /dde";
            strPrint += " /dde";
            strPrintTo += " /dde";
            // The quotes around %1 are part of the syntax that OnDDECommand reads; the two have to
            // change together.
            SetClassesKey(strFileTypeId + "\\shell\\open\\ddeexec", "[open(\"%1\")]");
            if (bCompat)
            {
                SetClassesKey(strFileTypeId + "\\shell\\print\\ddeexec", "[print(\"%1\")]");
                SetClassesKey(strFileTypeId + "\\shell\\printto\\ddeexec",
                              "[printto(\"%1\",\"%2\",\"%3\",\"%4\")]");
            }
        }
        else
        {
            strOpen += " \"%1\"";
            strPrint += " /p \"%1\"";
            strPrintTo += " /pt \"%1\" \"%2\" \"%3\" \"%4\"";
        }
        SetClassesKey(strFileTypeId + "\\shell\\open\\command", strOpen);
        if (bCompat)
        {
            SetClassesKey(strFileTypeId + "\\shell\\print\\command", strPrint);
            SetClassesKey(strFileTypeId + "\\shell\\printto\\command", strPrintTo);
        }

        // The extension, unless another type has it.
        if (pTemplate->GetDocString(strFilterExt, CDocTemplate::filterExt) && !strFilterExt.IsEmpty()
            && strFilterExt[0] == '.' && strFilterExt.FindOneOf("*?\\ ") == -1)
        {
            char szValue[MAX_PATH * 2];
            LONG lSize = sizeof(szValue);
            // Reads the extension's default value, which names the type it belongs to. An absent
            // or empty value, or this same type in any case, lets the registration go ahead, so
            // running it again renews the entries.
            LONG lResult = ::RegQueryValueA(HKEY_CLASSES_ROOT, strFilterExt, szValue, &lSize);
            if (lResult != ERROR_SUCCESS || szValue[0] == '\0'
                || lstrcmpiA(szValue, strFileTypeId) == 0)
            {
                if (!SetClassesKey(strFilterExt, strFileTypeId))
                    continue;
                // An empty value called NullFile makes the shell's New menu offer this type and
                // create an empty file for it.
                if (bCompat)
                    SetClassesKey(strFilterExt + "\\ShellNew", "", "NullFile");
            }
        }
    }
}

// Uses the same tests on the type name and the extension as the registration, so the two select
// the same keys. They must stay alike; a type name with a backslash, for instance, would otherwise
// direct the deletion at a nested key.
void CDocManager::UnregisterShellFileTypes()
{
    for (POSITION pos = m_templateList.GetHeadPosition(); pos != NULL;)
    {
        CDocTemplate* pTemplate = (CDocTemplate*)m_templateList.GetNext(pos);
        CString strFileTypeId, strFilterExt;
        if (!pTemplate->GetDocString(strFileTypeId, CDocTemplate::regFileTypeId)
            || strFileTypeId.IsEmpty() || strFileTypeId.FindOneOf(" \\\"") != -1)
            continue;
        // Takes the icon and the shell commands along, as they lie below the type's key.
        DeleteClassesTree(strFileTypeId);
        if (pTemplate->GetDocString(strFilterExt, CDocTemplate::filterExt) && !strFilterExt.IsEmpty()
            && strFilterExt[0] == '.' && strFilterExt.FindOneOf("*?\\ ") == -1)
        {
            // Only an extension that still names this type.
            char szValue[MAX_PATH * 2];
            LONG lSize = sizeof(szValue);
            if (::RegQueryValueA(HKEY_CLASSES_ROOT, strFilterExt, szValue, &lSize) == ERROR_SUCCESS
                && lstrcmpiA(szValue, strFileTypeId) == 0)
                DeleteClassesTree(strFilterExt);
        }
    }
}

// ---------------------------------------------------------------------------
// Shell commands by DDE

namespace {

// Reads one quoted argument at *pp ("..."), moving past it; FALSE when the
// quote does not close or the argument is empty or too long.
BOOL ReadQuoted(LPCTSTR& p, CString& rArg)
{
    // On success p stands just behind the closing quote. After a failure it may have moved part of
    // the way, so callers give up instead of trying something else.
    if (*p != '"')
        return FALSE;
    LPCTSTR pStart = ++p;
    while (*p != '\0' && *p != '"')
        p = ::CharNextA(p);
    // The length limit leaves room for the terminating zero in a buffer of MAX_PATH characters.
    if (*p != '"' || p == pStart || p - pStart >= MAX_PATH)
        return FALSE;
    rArg = CString(pStart, (int)(p - pStart));
    p++;
    return TRUE;
}

} // namespace

// Parses the whole command before acting, so a malformed one has no effect. For [open("C:\a.txt")]
// the prefix of 6 characters is skipped, ReadQuoted takes C:\a.txt, and exactly )] must remain.
// Returns FALSE for a command it does not know and for a file that could not be opened.
BOOL CDocManager::OnDDECommand(LPTSTR lpszCommand)
{
    // [open("file")], [print("file")], [printto("file","printer","driver","port")];
    // anything else, or anything after the closing bracket, is refused.
    CCommandLineInfo cmdInfo;
    LPCTSTR p = lpszCommand;
    if (strncmp(p, "[open(", 6) == 0)
    {
        cmdInfo.m_nShellCommand = CCommandLineInfo::FileOpen;
        p += 6;
    }
    else if (strncmp(p, "[print(", 7) == 0)
    {
        cmdInfo.m_nShellCommand = CCommandLineInfo::FilePrint;
        p += 7;
    }
    else if (strncmp(p, "[printto(", 9) == 0)
    {
        cmdInfo.m_nShellCommand = CCommandLineInfo::FilePrintTo;
        p += 9;
    }
    else
        return FALSE;
    if (!ReadQuoted(p, cmdInfo.m_strFileName))
        return FALSE;
    if (cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo)
    {
        // The order is that of the command registered for printto: printer, driver, port.
        CString* args[3] = {&cmdInfo.m_strPrinterName, &cmdInfo.m_strDriverName,
                            &cmdInfo.m_strPortName};
        for (CString* pArg : args)
        {
            if (*p != ',')
                return FALSE;
            p++;
            if (!ReadQuoted(p, *pArg))
                return FALSE;
        }
    }
    if (strcmp(p, ")]") != 0)
        return FALSE;

    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL || pApp->m_pMainWnd == NULL)
        return FALSE;
    CCommandLineInfo* pOldInfo = pApp->m_pCmdInfo;
    BOOL bResult = TRUE;
    if (cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen)
    {
        // Show the program, then the document.
        CWnd* pMainWnd = pApp->m_pMainWnd;
        // m_nCmdShow holds the show state the program was started with. It is set to -1 below, so
        // it counts for the first opening only; after that a minimised window is restored and any
        // other is simply shown.
        int nCmdShow = pApp->m_nCmdShow;
        if (nCmdShow == -1 || nCmdShow == SW_SHOWNORMAL)
            nCmdShow = pMainWnd->IsIconic() ? SW_RESTORE : SW_SHOW;
        pMainWnd->ShowWindow(nCmdShow);
        if (nCmdShow != SW_MINIMIZE)
            pMainWnd->SetForegroundWindow();
        bResult = pApp->OpenDocumentFile(cmdInfo.m_strFileName) != NULL;
        // The request came from a user at the shell, so the program is marked as being under the
        // user's control, even if automation started it.
        if (!AfxOleGetUserCtrl())
            AfxOleSetUserCtrl(TRUE);
        pApp->m_nCmdShow = -1;
    }
    else
    {
        // Open, print straight away, close again if it was not open before.
        int nOldCount = pApp->GetOpenDocumentCount();
        // Yields the existing document when the file is already open. The count then stays the
        // same, and the document is not closed after printing.
        CDocument* pDoc = pApp->OpenDocumentFile(cmdInfo.m_strFileName);
        if (pDoc == NULL)
            bResult = FALSE;
        else
        {
            // Lets the print command find the printer details while it runs. cmdInfo is a local,
            // which is good enough because SendMessage returns only after the command is handled;
            // the old pointer must be back before this function returns.
            pApp->m_pCmdInfo = &cmdInfo;
            pApp->m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
            pApp->m_pCmdInfo = pOldInfo;
            if (pApp->GetOpenDocumentCount() > nOldCount)
                pDoc->OnCloseDocument();
        }
    }
    pApp->m_pCmdInfo = pOldInfo;
    return bResult;
}
