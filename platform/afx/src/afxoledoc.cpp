// Compound-file documents and linking documents (the running-object table).
#include "afximpl.h"
#include <afxole.h>

// Stores documents in OLE compound files and announces open ones to other programs. COleDocument
// keeps a list of items, each pointing back to it, and serializes itself through a COleStreamFile
// and a CArchive into one stream of the storage; with m_bCompoundFile off it falls back to plain
// CDocument files. COleLinkingDoc adds an entry in the running object table, made after a
// successful open or save and revoked before the document is replaced or closed. Its IPersistFile
// part leads outside callers into the same open and save methods.
IMPLEMENT_DYNAMIC(CDocItem, CCmdTarget)
IMPLEMENT_DYNAMIC(COleClientItem, CDocItem)
IMPLEMENT_DYNAMIC(COleDocument, CDocument)
IMPLEMENT_DYNAMIC(COleLinkingDoc, COleDocument)

CDocItem::CDocItem() : m_pDocument(NULL) {}

// RemoveItem takes the item out of the list, so the document is not left with a dangling pointer.
CDocItem::~CDocItem()
{
    if (m_pDocument != NULL)
        m_pDocument->RemoveItem(this);
}

BOOL CDocItem::IsBlank() const
{
    return FALSE;
}

COleClientItem::~COleClientItem() {}

// ---------------------------------------------------------------------------
// COleDocument

BEGIN_MESSAGE_MAP(COleDocument, CDocument)
    ON_COMMAND(ID_OLE_EDIT_LINKS, OnEditLinks)
    ON_COMMAND_EX_RANGE(ID_OLE_VERB_FIRST, ID_OLE_VERB_LAST, OnOleVerb)
    ON_UPDATE_COMMAND_UI(ID_OLE_EDIT_LINKS, OnUpdateNever)
    ON_UPDATE_COMMAND_UI_RANGE(ID_OLE_VERB_FIRST, ID_OLE_VERB_LAST, OnUpdateNever)
END_MESSAGE_MAP()

COleDocument::COleDocument()
    : m_lpRootStg(NULL), m_bCompoundFile(FALSE)
{
}

// The items are not deleted here. Clearing their back pointers first keeps a later ~CDocItem from
// calling RemoveItem on a destroyed document.
COleDocument::~COleDocument()
{
    // Items outlive nothing of ours: they forget the document.
    while (!m_docItemList.IsEmpty())
        ((CDocItem*)m_docItemList.RemoveHead())->m_pDocument = NULL;
    if (m_lpRootStg != NULL)
        m_lpRootStg->Release();
}

// Adding an item twice is ignored, so the list holds it once and a single RemoveItem is enough.
void COleDocument::AddItem(CDocItem* pItem)
{
    if (pItem == NULL || m_docItemList.Find(pItem) != NULL)
        return;
    m_docItemList.AddTail(pItem);
    pItem->m_pDocument = this;
}

void COleDocument::RemoveItem(CDocItem* pItem)
{
    POSITION pos = m_docItemList.Find(pItem);
    if (pos != NULL)
        m_docItemList.RemoveAt(pos);
    // The back pointer is cleared only if it names this document; an item that belongs to another
    // one keeps its link.
    if (pItem != NULL && pItem->m_pDocument == this)
        pItem->m_pDocument = NULL;
}

POSITION COleDocument::GetStartPosition() const
{
    return m_docItemList.GetHeadPosition();
}

// Moves pos on to the following item and sets it to NULL after the last. Pass only a non-NULL pos,
// starting from GetStartPosition.
CDocItem* COleDocument::GetNextItem(POSITION& pos) const
{
    return (CDocItem*)m_docItemList.GetNext(pos);
}

COleClientItem* COleDocument::GetInPlaceActiveItem(CWnd*)
{
    return NULL;
}

// These documents hold no linked or embedded objects of their own.
void COleDocument::OnEditLinks() {}
// FALSE tells command routing that the verb was not handled here, so it goes on to the next
// target.
BOOL COleDocument::OnOleVerb(UINT) { return FALSE; }
void COleDocument::OnUpdateNever(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }

// The FALSE result means the document has no class, and SaveToStorage then writes none.
// COleLinkingDoc overrides this with its factory's class.
BOOL COleDocument::GetDocClassID(CLSID* pClsid)
{
    if (pClsid != NULL)
        *pClsid = CLSID_NULL;
    return FALSE;
}

BOOL COleDocument::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

namespace {

// Never returns NULL; the caller frees the result with SysFreeString.
BSTR WidePath(LPCTSTR lpszPathName)
{
    BSTR b = AfxAllocSysString(lpszPathName);
    if (b == NULL)
        AfxThrowMemoryException();
    return b;
}

// Loading and saving must use the same stream name, or saved documents would open as empty ones.
const WCHAR kContents[] = L"Contents";

} // namespace

void COleDocument::LoadFromStorage(LPSTORAGE pStorage)
{
    IStream* pStream = NULL;
    HRESULT hr = pStorage->OpenStream(kContents, NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                      &pStream);
    if (hr == STG_E_FILENOTFOUND)
        return;   // an empty document keeps no contents stream
    if (FAILED(hr))
        COleStreamFile::ThrowHResult(hr);
    COleStreamFile file(pStream);   // takes the reference
    // The archive is declared after the file, so it is destroyed first and never outlives the file
    // it uses. If Serialize throws, bNoFlushOnDelete keeps its destructor from touching the
    // stream, and the file then releases it.
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    Serialize(ar);
    ar.Close();
}

void COleDocument::SaveToStorage(LPSTORAGE pStorage)
{
    CLSID clsid;
    // The class is recorded in the storage so that OLE can find the program for the file.
    if (GetDocClassID(&clsid))
        ::WriteClassStg(pStorage, clsid);
    IStream* pStream = NULL;
    HRESULT hr = pStorage->CreateStream(kContents,
                                        STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                        &pStream);
    if (FAILED(hr))
        COleStreamFile::ThrowHResult(hr);
    COleStreamFile file(pStream);
    CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
    Serialize(ar);
    // The order matters: Close empties the archive's buffer into the stream, Flush commits the
    // stream, and only then is the storage committed. Committing earlier would miss the bytes
    // still held in the buffer.
    ar.Close();
    file.Flush();
    hr = pStorage->Commit(STGC_DEFAULT);
    if (FAILED(hr))
        COleStreamFile::ThrowHResult(hr);
}

// Errors are thrown inside the try block and end in one place, which releases the storage, empties
// the document, reports the failure and returns FALSE. The exception does not reach the caller.
BOOL COleDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    if (!m_bCompoundFile)
        return CDocument::OnOpenDocument(lpszPathName);
    IStorage* pStorage = NULL;
    try
    {
        BSTR bstrPath = WidePath(lpszPathName);
        HRESULT hr = ::StgOpenStorage(bstrPath, NULL, STGM_READ | STGM_SHARE_DENY_WRITE, NULL, 0,
                                      &pStorage);
        ::SysFreeString(bstrPath);
        // Tested after the path string is freed, so the throw cannot leak it.
        if (FAILED(hr))
            COleStreamFile::ThrowHResult(hr, lpszPathName);
        DeleteContents();
        SetModifiedFlag();   // dirty while loading
        LoadFromStorage(pStorage);
        pStorage->Release();
        // Cleared so that the handler does not release the storage a second time.
        pStorage = NULL;
    }
    catch (CException* e)
    {
        if (pStorage != NULL)
            pStorage->Release();
        // A load that broke off may have left half a document; it is emptied before the user sees
        // the message.
        DeleteContents();
        ReportSaveLoadException(lpszPathName, e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        e->Delete();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL COleDocument::OnSaveDocument(LPCTSTR lpszPathName)
{
    if (!m_bCompoundFile)
        return CDocument::OnSaveDocument(lpszPathName);
    // A new compound file beside the old one; only a complete one replaces it.
    CString strTemp = AfxTempNameBeside(lpszPathName);
    IStorage* pStorage = NULL;
    try
    {
        // An empty name means there is nowhere to write. The throw happens before anything is
        // created, and the handler then has no file to delete.
        if (strTemp.IsEmpty())
            AfxThrowFileException(CFileException::badPath, -1, lpszPathName);
        BSTR bstrTemp = WidePath(strTemp);
        HRESULT hr = ::StgCreateDocfile(bstrTemp, STGM_CREATE | STGM_READWRITE |
                                                  STGM_SHARE_EXCLUSIVE, 0, &pStorage);
        ::SysFreeString(bstrTemp);
        // The error names the file the user asked for, not the temporary one.
        if (FAILED(hr))
            COleStreamFile::ThrowHResult(hr, lpszPathName);
        SaveToStorage(pStorage);
        // The storage was opened for exclusive use, so it must be closed before the file can be
        // opened for flushing or moved.
        pStorage->Release();
        pStorage = NULL;
        // On the disk before it takes the old file's place.
        HANDLE hFile = ::CreateFileA(strTemp, GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, NULL);
        // Flushing is a best effort: if the file cannot be opened here, the save still goes on.
        if (hFile != INVALID_HANDLE_VALUE)
        {
            ::FlushFileBuffers(hFile);
            ::CloseHandle(hFile);
        }
        // The move may not copy between volumes, so the temporary file has to lie on the target's
        // volume. If it fails, the old file is still in place and the handler deletes the new one.
        if (!::MoveFileExA(strTemp, lpszPathName,
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            CFileException::ThrowOsError((LONG)::GetLastError(), lpszPathName);
    }
    catch (CException* e)
    {
        // Released before the delete below, because an open storage would keep its file from being
        // removed.
        if (pStorage != NULL)
            pStorage->Release();
        if (!strTemp.IsEmpty())
            ::DeleteFileA(strTemp);
        ReportSaveLoadException(lpszPathName, e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        e->Delete();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void COleDocument::OnCloseDocument()
{
    CDocument::OnCloseDocument();
}

// ---------------------------------------------------------------------------
// COleLinkingDoc

BEGIN_INTERFACE_MAP(COleLinkingDoc, COleDocument)
    INTERFACE_PART(COleLinkingDoc, IID_IPersistFile, PersistFile)
END_INTERFACE_MAP()

COleLinkingDoc::COleLinkingDoc()
    : m_pFactory(NULL), m_dwRegister(0)
{
}

COleLinkingDoc::~COleLinkingDoc()
{
    Revoke();
}

// Remembers the factory, then enters the file's moniker in the running object table. Without a
// path only the factory is kept, and that counts as success. An earlier registration is revoked
// first, so the document has at most one entry, and m_strMoniker holds a path only while that
// entry exists.
BOOL COleLinkingDoc::Register(COleObjectFactory* pFactory, LPCTSTR lpszPathName)
{
    Revoke();
    m_pFactory = pFactory;
    if (lpszPathName == NULL || *lpszPathName == 0)
        return TRUE;
    LPUNKNOWN lpUnk = GetControllingUnknown();
    if (lpUnk == NULL)
        return FALSE;
    BSTR bstrPath = AfxAllocSysString(lpszPathName);
    IMoniker* pmk = NULL;
    IRunningObjectTable* pROT = NULL;
    HRESULT hr = bstrPath != NULL ? ::CreateFileMoniker(bstrPath, &pmk) : E_OUTOFMEMORY;
    ::SysFreeString(bstrPath);
    // Each step runs only if the one before succeeded, so hr carries the first failure down to the
    // return while the cleanup still runs.
    if (SUCCEEDED(hr))
        hr = ::GetRunningObjectTable(0, &pROT);
    if (SUCCEEDED(hr))
    {
        // A weak registration: the table does not keep the document (or
        // the program) alive; closing the document revokes it.
        hr = pROT->Register(0, lpUnk, pmk, &m_dwRegister);
        if (FAILED(hr))
            m_dwRegister = 0;
        else if (hr == MK_S_MONIKERALREADYREGISTERED)
            hr = S_OK;   // another document of the same file: ours is registered too
        pROT->Release();
    }
    if (pmk != NULL)
        pmk->Release();
    // OnSaveDocument compares against this name. After a failure it stays empty, so the next save
    // tries again.
    if (SUCCEEDED(hr))
        m_strMoniker = lpszPathName;
    return SUCCEEDED(hr);
}

void COleLinkingDoc::Revoke()
{
    if (m_dwRegister == 0)
        return;
    DWORD dw = m_dwRegister;
    // Cleared before the table is called, so a nested or repeated Revoke finds nothing to do.
    m_dwRegister = 0;
    IRunningObjectTable* pROT = NULL;
    if (SUCCEEDED(::GetRunningObjectTable(0, &pROT)))
    {
        pROT->Revoke(dw);
        pROT->Release();
    }
    m_strMoniker.Empty();
}

// FALSE covers two cases: the template has no server, which is normal and stays silent, and a
// failed registration, which shows a message if bMessage is set.
BOOL COleLinkingDoc::RegisterIfServerAttached(LPCTSTR lpszPathName, BOOL bMessage)
{
    COleTemplateServer* pServer = COleTemplateServer::FromTemplate(GetDocTemplate());
    if (pServer == NULL)
        return FALSE;
    if (Register(pServer, lpszPathName))
        return TRUE;
    if (bMessage)
        AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC);
    return FALSE;
}

BOOL COleLinkingDoc::GetDocClassID(CLSID* pClsid)
{
    // Before a factory has been registered, the server attached to the document's template
    // supplies the class.
    COleObjectFactory* pFactory = m_pFactory;
    if (pFactory == NULL)
        pFactory = COleTemplateServer::FromTemplate(GetDocTemplate());
    if (pFactory == NULL)
        return COleDocument::GetDocClassID(pClsid);
    if (pClsid != NULL)
        *pClsid = pFactory->GetClassID();
    return TRUE;
}

BOOL COleLinkingDoc::OnNewDocument()
{
    Revoke();
    // The NULL path only records the factory; an unsaved document has no file that a link could
    // name.
    RegisterIfServerAttached(NULL, FALSE);
    if (!COleDocument::OnNewDocument())
        return FALSE;
    // A document the user asked for: the user decides when the program ends.
    AfxOleSetUserCtrl(TRUE);
    return TRUE;
}

BOOL COleLinkingDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    // The old entry names a file this document is about to drop. If the open fails, the document
    // stays unregistered.
    Revoke();
    if (!COleDocument::OnOpenDocument(lpszPathName))
        return FALSE;
    // The result is ignored: a document that cannot be registered is still open and usable.
    RegisterIfServerAttached(lpszPathName, FALSE);
    return TRUE;
}

BOOL COleLinkingDoc::OnSaveDocument(LPCTSTR lpszPathName)
{
    if (!COleDocument::OnSaveDocument(lpszPathName))
        return FALSE;
    // Saved under a new name: links find it there now.
    if (m_strMoniker.Compare(lpszPathName) != 0)
        RegisterIfServerAttached(lpszPathName, TRUE);
    return TRUE;
}

void COleLinkingDoc::OnCloseDocument()
{
    // Must come first, since the base class may delete the document and no member can be touched
    // after that.
    Revoke();
    COleDocument::OnCloseDocument();
}

IMPLEMENT_IUNKNOWN(COleLinkingDoc, PersistFile)

STDMETHODIMP COleLinkingDoc::XPersistFile::GetClassID(LPCLSID pClassID)
{
    METHOD_PROLOGUE(COleLinkingDoc, PersistFile)
    if (pClassID == NULL)
        return E_POINTER;
    return pThis->GetDocClassID(pClassID) ? S_OK : E_FAIL;
}

// Both answers are success codes, so callers must compare with S_OK; SUCCEEDED would be true for
// an unchanged document as well.
STDMETHODIMP COleLinkingDoc::XPersistFile::IsDirty()
{
    METHOD_PROLOGUE(COleLinkingDoc, PersistFile)
    return pThis->IsModified() ? S_OK : S_FALSE;
}

STDMETHODIMP COleLinkingDoc::XPersistFile::Load(LPCOLESTR pszFileName, DWORD)
{
    METHOD_PROLOGUE(COleLinkingDoc, PersistFile)
    if (pszFileName == NULL)
        return E_POINTER;
    CString strPath(pszFileName);
    // A link opened this file: the program runs for the link's container.
    if (!pThis->OnOpenDocument(strPath))
        return STG_E_FILENOTFOUND;
    // Set only after the load succeeded. FALSE keeps the file out of the recent file list.
    pThis->SetPathName(strPath, FALSE);
    return S_OK;
}

STDMETHODIMP COleLinkingDoc::XPersistFile::Save(LPCOLESTR pszFileName, BOOL fRemember)
{
    METHOD_PROLOGUE(COleLinkingDoc, PersistFile)
    CString strPath = pszFileName != NULL ? CString(pszFileName) : pThis->GetPathName();
    // With no name given and none stored, there is nowhere to save.
    if (strPath.IsEmpty())
        return E_INVALIDARG;
    if (!pThis->OnSaveDocument(strPath))
        return STG_E_WRITEFAULT;
    // Without fRemember the caller wanted a copy, and the document keeps its own path.
    if (fRemember)
        pThis->SetPathName(strPath, FALSE);
    return S_OK;
}

STDMETHODIMP COleLinkingDoc::XPersistFile::SaveCompleted(LPCOLESTR)
{
    return S_OK;
}

// The caller frees the returned string with CoTaskMemFree. A document without a path yields an
// empty string and S_FALSE.
STDMETHODIMP COleLinkingDoc::XPersistFile::GetCurFile(LPOLESTR* ppszFileName)
{
    METHOD_PROLOGUE(COleLinkingDoc, PersistFile)
    if (ppszFileName == NULL)
        return E_POINTER;
    *ppszFileName = NULL;
    CString strPath = pThis->GetPathName();
    // The count includes the terminator: an 8-character path such as C:\a.doc gives 9, so 18 bytes
    // are allocated. If the conversion fails, n is 0 and room for the terminator alone is still
    // made.
    int n = ::MultiByteToWideChar(CP_ACP, 0, strPath, -1, NULL, 0);
    LPOLESTR p = (LPOLESTR)::CoTaskMemAlloc((size_t)(n > 0 ? n : 1) * sizeof(WCHAR));
    if (p == NULL)
        return E_OUTOFMEMORY;
    p[0] = 0;
    if (n > 0)
        ::MultiByteToWideChar(CP_ACP, 0, strPath, -1, p, n);
    *ppszFileName = p;
    return strPath.IsEmpty() ? S_FALSE : S_OK;
}
