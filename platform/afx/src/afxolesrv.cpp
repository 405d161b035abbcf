// OLE server documents, their items and the template server: embedding,
// the container's cached drawing, verbs and in-place activation.
#include "afximpl.h"
#include <afxole.h>
#include <afxext.h>
#include <shlobj.h>

// Lets another program embed this program's documents and edit them through COM interfaces. The
// template server makes a document for a client; the container then gives it a storage and a
// client site, asks for its size and drawing, and runs verbs that show it in its own frame, in
// place or as an active document. One embedded item stands for the whole document and supplies the
// size and the metafiles. Activation goes from site to in-place frame to user interface, and
// deactivation undoes it in reverse. Closing is guarded by m_bClosing and drops the container's
// pointers before the last release may delete the document.
IMPLEMENT_DYNAMIC(COleServerItem, CDocItem)
IMPLEMENT_DYNAMIC(CDocObjectServerItem, COleServerItem)
IMPLEMENT_DYNAMIC(COleServerDoc, COleLinkingDoc)
IMPLEMENT_DYNAMIC(COleTemplateServer, COleObjectFactory)

// ---------------------------------------------------------------------------
// Items

COleServerItem::COleServerItem(COleServerDoc* pServerDoc, BOOL bAutoDelete)
    : m_sizeExtent(3000, 3000), m_bAutoDelete(bAutoDelete)
{
    // An item may be made without a document; GetEmbeddedItem adds such an item later. The default
    // extent of 3000 by 3000 HIMETRIC is 30 mm square, as a unit is .01 mm.
    if (pServerDoc != NULL)
        pServerDoc->AddItem(this);
}

COleServerItem::~COleServerItem()
{
    // The document keeps a plain pointer to its embedded item, so an item deleted on its own must
    // clear it, or the document would go on using freed memory.
    COleServerDoc* pDoc = GetDocument();
    if (pDoc != NULL && pDoc->m_pEmbeddedItem == this)
        pDoc->m_pEmbeddedItem = NULL;
}

BOOL COleServerItem::OnGetExtent(DVASPECT nDrawAspect, CSize& rSize)
{
    // Only the content aspect has a size here; icon, thumbnail and print aspects are refused,
    // which XOleObject::GetExtent turns into E_FAIL.
    if (nDrawAspect != DVASPECT_CONTENT)
        return FALSE;
    rSize = m_sizeExtent;
    return TRUE;
}

BOOL COleServerItem::OnSetExtent(DVASPECT nDrawAspect, const CSize& size)
{
    if (nDrawAspect != DVASPECT_CONTENT)
        return FALSE;
    // The size is stored as given, even zero or negative; ItemExtent replaces unusable values when
    // a metafile is drawn. No change notice is sent from here.
    m_sizeExtent = size;
    return TRUE;
}

void COleServerItem::Serialize(CArchive& ar)
{
    // The embedded item is the whole document.
    COleServerDoc* pDoc = GetDocument();
    // An item that isn't the embedded one reads and writes nothing here.
    if (pDoc != NULL && pDoc->m_pEmbeddedItem == this)
        pDoc->Serialize(ar);
}

BOOL COleServerItem::IsLinkedItem() const
{
    // An item without a document counts as linked, as does one that isn't the document's embedded
    // item. Until GetEmbeddedItem has run, m_pEmbeddedItem is normally NULL and the answer is
    // TRUE.
    COleServerDoc* pDoc = GetDocument();
    return pDoc == NULL || pDoc->m_pEmbeddedItem != this;
}

void COleServerItem::NotifyChanged(DVASPECT)
{
    // The aspect is ignored: the data advise holder is told of a change in the document as a
    // whole.
    if (COleServerDoc* pDoc = GetDocument())
        pDoc->NotifyChanged();
}

namespace {

// The item's size, as the container sees it (HIMETRIC, never empty).
CSize ItemExtent(COleServerItem* pItem)
{
    // Falls back in two steps. If OnGetExtent fails or gives, say, 0 by 500, both values are
    // replaced by m_sizeExtent; if that isn't positive in both directions either, the result is
    // 3000 by 3000. A metafile with a zero extent couldn't be scaled by the container.
    CSize size(0, 0);
    if (!pItem->OnGetExtent(DVASPECT_CONTENT, size) || size.cx <= 0 || size.cy <= 0)
        size = pItem->m_sizeExtent;
    if (size.cx <= 0 || size.cy <= 0)
        size = CSize(3000, 3000);
    return size;
}

} // namespace

// Draws the item into a Windows metafile and wraps it in a METAFILEPICT. NULL means failure, and
// then nothing is left allocated. On success the caller owns both the global block and the
// metafile inside it, and GetData passes them on in the storage medium.
HGLOBAL COleServerItem::GetMetafilePict()
{
    CSize size = ItemExtent(this);
    CMetaFileDC dc;
    if (!dc.Create())
        return NULL;
    // Measuring goes to the screen while drawing goes into the metafile.
    HDC hAttrib = ::CreateICA("DISPLAY", NULL, NULL, NULL);
    // A metafile DC can't answer questions about text or device metrics, so the drawing code gets
    // a screen information context for them.
    dc.SetAttribDC(hAttrib);
    BOOL bDrawn = FALSE;
    // An exception from the drawing code must not cross the COM boundary or skip the clean-up
    // below, so it ends here and bDrawn stays FALSE.
    try
    {
        bDrawn = OnDraw(&dc, size);
    }
    catch (CException* e)
    {
        e->Delete();
    }
    // The attribute DC is detached before it is deleted, so that dc doesn't keep a dead handle.
    dc.SetAttribDC(NULL);
    if (hAttrib != NULL)
        ::DeleteDC(hAttrib);
    // The metafile is closed even when drawing failed, since only the handle from Close can be
    // deleted.
    HMETAFILE hMF = dc.Close();
    if (hMF == NULL)
        return NULL;
    // A failed drawing leaves hPict NULL, so it takes the same way out as a failed allocation or
    // lock: the block, if there is one, and the metafile are freed.
    HGLOBAL hPict = bDrawn ? ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, sizeof(METAFILEPICT)) : NULL;
    METAFILEPICT* pPict = hPict != NULL ? (METAFILEPICT*)::GlobalLock(hPict) : NULL;
    if (pPict == NULL)
    {
        if (hPict != NULL)
            ::GlobalFree(hPict);
        ::DeleteMetaFile(hMF);
        return NULL;
    }
    // With MM_ANISOTROPIC the extents give the suggested size in HIMETRIC, so the default item
    // reads as 3000 by 3000, or 30 mm square, and the container may stretch either side on its
    // own.
    pPict->mm = MM_ANISOTROPIC;
    pPict->xExt = size.cx;
    pPict->yExt = size.cy;
    pPict->hMF = hMF;
    ::GlobalUnlock(hPict);
    return hPict;
}

// The enhanced counterpart of GetMetafilePict, with the same rule: a failed or refused drawing
// gives NULL and leaves no metafile behind. On success the caller owns the handle.
HENHMETAFILE COleServerItem::GetEnhMetafile()
{
    CSize size = ItemExtent(this);
    CMetaFileDC dc;
    // CreateEnhanced takes its frame in the same unit as the extent, so no conversion is needed:
    // 3000 by 3000 becomes a frame of 30 by 30 mm.
    CRect rcBounds(0, 0, size.cx, size.cy);   // .01 mm = HIMETRIC
    if (!dc.CreateEnhanced(NULL, NULL, &rcBounds, NULL))
        return NULL;
    BOOL bDrawn = FALSE;
    try
    {
        bDrawn = OnDraw(&dc, size);
    }
    catch (CException* e)
    {
        e->Delete();
    }
    // CloseEnhanced comes before the test of bDrawn, because a half-drawn metafile must first
    // become a handle before it can be deleted.
    HENHMETAFILE hEMF = dc.CloseEnhanced();
    if (!bDrawn && hEMF != NULL)
    {
        ::DeleteEnhMetaFile(hEMF);
        hEMF = NULL;
    }
    return hEMF;
}

CDocObjectServerItem::CDocObjectServerItem(COleServerDoc* pServerDoc, BOOL bAutoDelete)
    : COleServerItem(pServerDoc, bAutoDelete)
{
}

CDocObjectServerItem::~CDocObjectServerItem() {}

// ---------------------------------------------------------------------------
// COleServerDoc

BEGIN_INTERFACE_MAP(COleServerDoc, COleLinkingDoc)
    INTERFACE_PART(COleServerDoc, IID_IPersistStorage, PersistStorage)
    INTERFACE_PART(COleServerDoc, IID_IOleObject, OleObject)
    INTERFACE_PART(COleServerDoc, IID_IDataObject, DataObject)
    INTERFACE_PART(COleServerDoc, IID_IOleWindow, OleInPlaceObject)
    INTERFACE_PART(COleServerDoc, IID_IOleInPlaceObject, OleInPlaceObject)
    INTERFACE_PART(COleServerDoc, IID_IOleInPlaceActiveObject, OleInPlaceActiveObject)
    INTERFACE_PART(COleServerDoc, IID_IOleDocument, OleDocument)
END_INTERFACE_MAP()

BEGIN_MESSAGE_MAP(COleServerDoc, COleLinkingDoc)
    ON_COMMAND(ID_CANCEL_EDIT_SRVR, OnCancelEditSrvr)
END_MESSAGE_MAP()

COleServerDoc::COleServerDoc()
    : m_bOwnRef(TRUE), m_bClosing(FALSE), m_lpClientSite(NULL), m_lpOleAdviseHolder(NULL),
      m_lpDataAdviseHolder(NULL), m_pEmbeddedItem(NULL), m_pInPlaceFrame(NULL),
      m_pDocObjectServer(NULL), m_lpIPSite(NULL), m_bUIActive(FALSE)
{
    // The program runs while a server document exists.
    AfxOleLockApp();
}

COleServerDoc::~COleServerDoc()
{
    // The active-document view object is reference counted and may outlive the document, so its
    // way back to the document is cut first.
    if (m_pDocObjectServer != NULL)
        m_pDocObjectServer->m_pOwner = NULL;
    if (m_pEmbeddedItem != NULL)
    {
        // The pointer is cleared and the item taken off the list before it is deleted, so that the
        // item's destructor doesn't reach back into a document that is half gone. An item without
        // m_bAutoDelete is only detached and stays with its owner.
        COleServerItem* pItem = m_pEmbeddedItem;
        m_pEmbeddedItem = NULL;
        RemoveItem(pItem);
        if (pItem->m_bAutoDelete)
            delete pItem;
    }
    // After a normal OnCloseDocument these three are already NULL, unless a client connected again
    // since; the tests also cover a document deleted without being closed.
    if (m_lpOleAdviseHolder != NULL)
        m_lpOleAdviseHolder->Release();
    if (m_lpDataAdviseHolder != NULL)
        m_lpDataAdviseHolder->Release();
    if (m_lpClientSite != NULL)
        m_lpClientSite->Release();
    // Pairs with AfxOleLockApp in the constructor. It comes last because giving up the lock may
    // let the program end.
    AfxOleUnlockApp();
}

// Asks OnGetEmbeddedItem for the item at the first need and keeps it. A NULL answer isn't
// remembered, so the next call asks again; callers must be ready for NULL.
COleServerItem* COleServerDoc::GetEmbeddedItem()
{
    if (m_pEmbeddedItem == NULL)
    {
        m_pEmbeddedItem = OnGetEmbeddedItem();
        // An item built with this document as its argument has already been added by its
        // constructor; the test keeps it from being added twice.
        if (m_pEmbeddedItem != NULL && m_pEmbeddedItem->GetDocument() != this)
            AddItem(m_pEmbeddedItem);
    }
    return m_pEmbeddedItem;
}

void COleServerDoc::NotifyChanged()
{
    // Without a holder no container has asked for data notices, and nothing is sent. The holder
    // calls back into m_xDataObject for the drawing of those sinks that want data with the notice.
    if (m_lpDataAdviseHolder != NULL)
        m_lpDataAdviseHolder->SendOnDataChange((LPDATAOBJECT)&m_xDataObject, 0, 0);
}

void COleServerDoc::NotifySaved()
{
    if (m_lpOleAdviseHolder != NULL)
        m_lpOleAdviseHolder->SendOnSave();
}

void COleServerDoc::NotifyClosed()
{
    if (m_lpOleAdviseHolder != NULL)
        m_lpOleAdviseHolder->SendOnClose();
}

void COleServerDoc::SaveEmbedding()
{
    // The container answers SaveObject by calling back into this document's IPersistStorage, so
    // Save and SaveCompleted may run before this returns.
    if (m_lpClientSite != NULL)
        m_lpClientSite->SaveObject();
}

void COleServerDoc::SetModifiedFlag(BOOL bModified)
{
    COleLinkingDoc::SetModifiedFlag(bModified);
}

BOOL COleServerDoc::OnNewDocument()
{
    return COleLinkingDoc::OnNewDocument();
}

BOOL COleServerDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    return COleLinkingDoc::OnOpenDocument(lpszPathName);
}

// Takes the document out of use step by step: deactivate, tell the containers, drop their
// pointers, close the views through the base class, then give up references. The order matters,
// since the site and sinks must still be there when deactivation and the close notice use them.
void COleServerDoc::OnCloseDocument()
{
    // The steps below call out to containers, which may answer with Close or a last release; a
    // second entry must do nothing.
    if (m_bClosing)
        return;
    m_bClosing = TRUE;
    InternalAddRef();   // the document lives to the end of this function
    OnDeactivate();
    NotifyClosed();
    // The containers' sinks go: they hold the handler that holds us.
    if (m_lpOleAdviseHolder != NULL)
    {
        m_lpOleAdviseHolder->Release();
        m_lpOleAdviseHolder = NULL;
    }
    if (m_lpDataAdviseHolder != NULL)
    {
        m_lpDataAdviseHolder->Release();
        m_lpDataAdviseHolder = NULL;
    }
    if (m_pDocObjectServer != NULL)
        m_pDocObjectServer->ReleaseDocument();
    if (m_lpClientSite != NULL)
    {
        // The member is cleared before the release, so that a call coming back from the container
        // finds no site rather than one being let go.
        LPOLECLIENTSITE p = m_lpClientSite;
        m_lpClientSite = NULL;
        p->Release();
    }
    // Clients still connected from other processes are let go.
    if (LPUNKNOWN lpUnk = GetControllingUnknown())
        ::CoDisconnectObject(lpUnk, 0);
    // The base class deletes a document that has m_bAutoDelete set. The flag is held FALSE during
    // its close, since this function still uses the document and a client may hold it, and is put
    // back so that OnFinalRelease can act on it.
    BOOL bAutoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    COleLinkingDoc::OnCloseDocument();
    m_bAutoDelete = bAutoDelete;
    // Closed: no longer one of the template's open documents, even while a
    // client still holds the object.
    if (m_pDocTemplate != NULL)
        m_pDocTemplate->RemoveDocument(this);
    // The framework's own reference is given up once. A document made by OnCreateObject has
    // m_bOwnRef FALSE, as that reference went to the client.
    if (m_bOwnRef)
    {
        m_bOwnRef = FALSE;
        InternalRelease();
    }
    InternalRelease();   // may delete the document
}

void COleServerDoc::OnFinalRelease()
{
    // Traced for a last client release on an open document: the count is set to 1 and
    // OnCloseDocument raises it to 2. Giving up the own reference makes it 1 and the closing
    // release 0, which comes back here with m_bClosing TRUE and deletes the document. Without the
    // count of 1, the releases during closing would start from zero.
    if (!m_bClosing)
    {
        // The last client let go of a document still open: close it, which
        // ends with the last release again.
        m_dwRef = 1;
        m_bOwnRef = TRUE;
        OnCloseDocument();
        return;
    }
    if (m_bAutoDelete)
        delete this;
}

BOOL COleServerDoc::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return COleLinkingDoc::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void COleServerDoc::OnCancelEditSrvr()
{
    // The cancel command ends only the shared menus and tools; the in-place frame stays until the
    // container calls for full deactivation.
    OnDeactivateUI(FALSE);
}

void COleServerDoc::OnShowDocument(BOOL bShow)
{
    // Open editing: the document's own frame (and the program's) shown.
    POSITION pos = GetFirstViewPosition();
    CView* pView = pos != NULL ? GetNextView(pos) : NULL;
    CFrameWnd* pFrame = pView != NULL ? pView->GetParentFrame() : NULL;
    if (bShow)
    {
        if (pFrame != NULL)
        {
            // The views are brought up to date before the frame appears. A document made by
            // OnCreateObject was opened invisible, so this may be the first time its window is
            // shown.
            pFrame->SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
            pFrame->ActivateFrame(SW_SHOW);
            // In an MDI program the document's frame is a child, and showing it is no use while
            // the main window is hidden.
            if (CFrameWnd* pTop = pFrame->GetTopLevelFrame())
                if (pTop != pFrame)
                    pTop->ShowWindow(SW_SHOW);
        }
        if (m_lpClientSite != NULL)
        {
            // ShowObject asks the container to bring the object into view; OnShowWindow(TRUE) says
            // it is open in its own window, so that the container can mark it. The hiding branch
            // takes that mark back with FALSE.
            m_lpClientSite->ShowObject();
            m_lpClientSite->OnShowWindow(TRUE);
        }
    }
    else
    {
        if (m_lpClientSite != NULL)
            m_lpClientSite->OnShowWindow(FALSE);
        if (pFrame != NULL)
            pFrame->ShowWindow(SW_HIDE);
    }
}

COleIPFrameWnd* COleServerDoc::CreateInPlaceFrame(CWnd* pParentWnd)
{
    CDocTemplate* pTemplate = GetDocTemplate();
    // A template without a usable in-place frame class gives NULL. ActivateInPlace then fails, and
    // DoVerb falls back to open editing for the primary and show verbs.
    if (pTemplate == NULL || pTemplate->m_pOleFrameClass == NULL
        || !pTemplate->m_pOleFrameClass->IsDerivedFrom(RUNTIME_CLASS(COleIPFrameWnd)))
        return NULL;
    COleIPFrameWnd* pFrame = (COleIPFrameWnd*)pTemplate->CreateOleFrame(pParentWnd, this, TRUE);
    if (pFrame == NULL)
        return NULL;
    pFrame->m_pServerDoc = this;
    pFrame->InitialUpdateFrame(this, FALSE);
    pFrame->SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return pFrame;
}

void COleServerDoc::DestroyInPlaceFrame(COleIPFrameWnd* pFrameWnd)
{
    if (pFrameWnd != NULL)
        pFrameWnd->DestroyWindow();
}

// Creates and places the in-place frame inside the container's window. pSite names the site to
// use; with NULL it is queried from the client site. TRUE means the frame is there. Failure after
// the site was told of activation takes that notice back and releases what the site handed out.
BOOL COleServerDoc::ActivateInPlace(BOOL bUIActivate, LPOLEINPLACESITE pSite)
{
    // Already in place: no second frame is made, and only the user interface is activated if asked
    // for.
    if (m_pInPlaceFrame != NULL)
        return bUIActivate ? UIActivate() : TRUE;
    LPOLEINPLACESITE lpIPSite = NULL;
    if (pSite != NULL)
    {
        lpIPSite = pSite;
        // One reference to the site is held either way, given or queried, so the exits below can
        // release it alike. On success it moves to m_lpIPSite and ends in OnDeactivate.
        lpIPSite->AddRef();
    }
    else if (m_lpClientSite == NULL
             || FAILED(m_lpClientSite->QueryInterface(IID_IOleInPlaceSite, (void**)&lpIPSite)))
        return FALSE;
    if (lpIPSite->CanInPlaceActivate() != S_OK)
    {
        lpIPSite->Release();
        return FALSE;
    }
    // From here on the site believes the object is active, so each failing exit must call
    // OnInPlaceDeactivate.
    lpIPSite->OnInPlaceActivate();

    HWND hWndParent = NULL;
    LPOLEINPLACEFRAME lpFrame = NULL;
    LPOLEINPLACEUIWINDOW lpDocFrame = NULL;
    CRect rcPos, rcClip;
    OLEINPLACEFRAMEINFO frameInfo;
    memset(&frameInfo, 0, sizeof(frameInfo));
    // GetWindowContext needs the size field filled in to know which layout it is writing.
    frameInfo.cb = sizeof(frameInfo);
    COleIPFrameWnd* pFrame = NULL;
    if (SUCCEEDED(lpIPSite->GetWindow(&hWndParent)) && hWndParent != NULL
        && SUCCEEDED(lpIPSite->GetWindowContext(&lpFrame, &lpDocFrame, &rcPos, &rcClip,
                                                &frameInfo)))
        pFrame = CreateInPlaceFrame(CWnd::FromHandle(hWndParent));
    // Reached when the site gave no window or context, or no frame could be made. GetWindowContext
    // may have filled in one or both frame pointers before that, so each is tested and released.
    if (pFrame == NULL)
    {
        if (lpFrame != NULL)
            lpFrame->Release();
        if (lpDocFrame != NULL)
            lpDocFrame->Release();
        lpIPSite->OnInPlaceDeactivate();
        lpIPSite->Release();
        return FALSE;
    }
    m_pInPlaceFrame = pFrame;
    m_lpIPSite = lpIPSite;
    // An active document fills its view: no hatched border to resize by.
    if (m_pDocObjectServer != NULL)
        if (CWnd* pBar = pFrame->GetDlgItem(AFX_IDW_RESIZE_BAR))
            pBar->ShowWindow(SW_HIDE);
    pFrame->m_pServerDoc = this;
    // The frame now keeps the two references from GetWindowContext; OnDeactivate takes them back
    // and releases them. lpDocFrame may be NULL, when the container has no separate document
    // window.
    pFrame->m_lpFrame = lpFrame;
    pFrame->m_lpDocFrame = lpDocFrame;
    pFrame->m_frameInfo = frameInfo;
    // The in-place frame stands in for the main window meanwhile.
    if (CWinThread* pThread = AfxGetThread())
        pThread->m_pActiveWnd = pFrame;
    // The frame is placed before it is shown, so it doesn't flash up at its creation size.
    pFrame->RepositionFrame(&rcPos, &rcClip);
    pFrame->ShowWindow(SW_SHOW);
    return bUIActivate ? UIActivate() : TRUE;
}

// Second stage of activation: takes over the container's menus and tool space. It needs the frame
// and site set by ActivateInPlace, returns FALSE without them, and does nothing more when the
// interface is already active.
BOOL COleServerDoc::UIActivate()
{
    COleIPFrameWnd* pFrame = m_pInPlaceFrame;
    if (pFrame == NULL || m_lpIPSite == NULL)
        return FALSE;
    if (m_bUIActive)
        return TRUE;
    // The site is told first, so that the container can deactivate another object's user interface
    // before this one claims the menu and borders.
    m_lpIPSite->OnUIActivate();
    m_bUIActive = TRUE;
    pFrame->m_bUIActive = TRUE;
    // The container's name for the object, set by SetHostNames, is preferred; without it the
    // document's title serves.
    BSTR bstrName = AfxAllocSysString(m_strHostObj.IsEmpty() ? GetTitle() : m_strHostObj);
    if (pFrame->m_lpFrame != NULL)
        pFrame->m_lpFrame->SetActiveObject(&m_xOleInPlaceActiveObject, bstrName);
    if (pFrame->m_lpDocFrame != NULL)
        pFrame->m_lpDocFrame->SetActiveObject(&m_xOleInPlaceActiveObject, bstrName);
    ::SysFreeString(bstrName);
    pFrame->BuildSharedMenu();
    pFrame->CreateContainerFrames();
    // The focus goes to the view when there is one, so that typing reaches the document at once.
    if (CView* pView = pFrame->GetActiveView())
        pView->SetFocus();
    else
        pFrame->SetFocus();
    return TRUE;
}

void COleServerDoc::OnDeactivateUI(BOOL bUndoable)
{
    COleIPFrameWnd* pFrame = m_pInPlaceFrame;
    if (pFrame == NULL || !m_bUIActive)
        return;
    // The flags fall before the calls out, so a container that calls UIDeactivate in answer
    // returns at once.
    m_bUIActive = FALSE;
    pFrame->m_bUIActive = FALSE;
    if (pFrame->m_lpFrame != NULL)
        pFrame->m_lpFrame->SetActiveObject(NULL, NULL);
    if (pFrame->m_lpDocFrame != NULL)
        pFrame->m_lpDocFrame->SetActiveObject(NULL, NULL);
    // The shared menu and the tools go before OnUIDeactivate, since the container puts back its
    // own menu and borders in that call.
    pFrame->DestroySharedMenu();
    pFrame->DestroyContainerFrames();
    if (m_lpIPSite != NULL)
        m_lpIPSite->OnUIDeactivate(bUndoable);
}

// Ends in-place activation altogether, the user interface first. It does nothing when there is no
// in-place frame, so DoVerb and OnCloseDocument call it without asking.
void COleServerDoc::OnDeactivate()
{
    COleIPFrameWnd* pFrame = m_pInPlaceFrame;
    if (pFrame == NULL)
        return;
    OnDeactivateUI(FALSE);
    // Cleared before the window is destroyed, so that a call arriving meanwhile sees the document
    // as no longer in place.
    m_pInPlaceFrame = NULL;
    // Only this frame is taken out as the active window; another window that has become active
    // since is left alone.
    if (CWinThread* pThread = AfxGetThread())
        if (pThread->m_pActiveWnd == pFrame)
            pThread->m_pActiveWnd = NULL;
    // The pointers leave the frame before it is destroyed, because the frame object may be gone
    // after DestroyInPlaceFrame. They are released here from the local copies.
    LPOLEINPLACEFRAME lpFrame = pFrame->m_lpFrame;
    LPOLEINPLACEUIWINDOW lpDocFrame = pFrame->m_lpDocFrame;
    pFrame->m_lpFrame = NULL;
    pFrame->m_lpDocFrame = NULL;
    pFrame->m_pServerDoc = NULL;
    DestroyInPlaceFrame(pFrame);
    if (lpFrame != NULL)
        lpFrame->Release();
    if (lpDocFrame != NULL)
        lpDocFrame->Release();
    // The site is told last, once the in-place window is gone, and the reference taken in
    // ActivateInPlace is given up.
    LPOLEINPLACESITE lpIPSite = m_lpIPSite;
    m_lpIPSite = NULL;
    if (lpIPSite != NULL)
    {
        lpIPSite->OnInPlaceDeactivate();
        lpIPSite->Release();
    }
}

CDocObjectServer* COleServerDoc::GetDocObjectServer(LPOLEDOCUMENTSITE pDocSite)
{
    return new CDocObjectServer(this, pDocSite);
}

// Picks how the document is shown. Verb 0, primary, tries the active-document site, then in-place
// activation, then open editing. OLEIVERB_INPLACEACTIVATE skips the first and last of these.
HRESULT COleServerDoc::DoVerb(LONG iVerb, LPOLECLIENTSITE lpClientSite)
{
    switch (iVerb)
    {
    case OLEIVERB_HIDE:
        if (IsInPlaceActive())
            OnDeactivate();
        else
            OnShowDocument(FALSE);
        return S_OK;
    case OLEIVERB_OPEN:
    case 1:   // "Open" among the registered verbs
        // In-place editing ends first, so that the document isn't shown in place and in its own
        // frame at the same time.
        OnDeactivate();
        OnShowDocument(TRUE);
        return S_OK;
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE:
    {
        // A site that hosts active documents takes the whole document.
        LPOLEDOCUMENTSITE lpDocSite = NULL;
        if (iVerb != OLEIVERB_INPLACEACTIVATE && lpClientSite != NULL
            && SUCCEEDED(lpClientSite->QueryInterface(IID_IOleDocumentSite, (void**)&lpDocSite)))
        {
            // With NULL the site asks this object for its view itself, normally through
            // IOleDocument::CreateView. If it fails, ordinary in-place activation is tried next.
            HRESULT hr = lpDocSite->ActivateMe(NULL);
            lpDocSite->Release();
            if (SUCCEEDED(hr))
                return S_OK;
        }
        if (ActivateInPlace(iVerb != OLEIVERB_INPLACEACTIVATE))
            return S_OK;
        // These two verbs ask for in-place editing alone, so a failure is reported instead of
        // opening a separate window.
        if (iVerb == OLEIVERB_UIACTIVATE || iVerb == OLEIVERB_INPLACEACTIVATE)
            return OLEOBJ_S_CANNOT_DOVERB_NOW;
        OnShowDocument(TRUE);
        return S_OK;
    }
    default:
        // Unknown negative verbs are predefined by OLE and not supported, so -6 gives E_NOTIMPL.
        // Unknown positive ones, such as 2, give OLEOBJ_S_INVALIDVERB, a success code: test for
        // S_OK, not SUCCEEDED, to know that the verb ran.
        return iVerb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
    }
}

HRESULT COleServerDoc::GetData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium)
{
    if (lpFormatEtc == NULL || lpStgMedium == NULL)
        return E_POINTER;
    // Cleared before the other checks, so that after a failure the caller finds TYMED_NULL and has
    // nothing to free.
    memset(lpStgMedium, 0, sizeof(*lpStgMedium));
    if (lpFormatEtc->dwAspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    COleServerItem* pItem = GetEmbeddedItem();
    if (pItem == NULL)
        return E_UNEXPECTED;
    // tymed is a set of bits: a caller may offer several media, and one match is enough. The
    // formats here must agree with QueryGetData and EnumFormatEtc, which list the same two.
    if (lpFormatEtc->cfFormat == CF_METAFILEPICT && (lpFormatEtc->tymed & TYMED_MFPICT))
    {
        HGLOBAL h = pItem->GetMetafilePict();
        if (h == NULL)
            return E_OUTOFMEMORY;
        // The medium's pUnkForRelease stays NULL from the memset, so the receiver frees the
        // picture itself with ReleaseStgMedium.
        lpStgMedium->tymed = TYMED_MFPICT;
        lpStgMedium->hMetaFilePict = h;
        return S_OK;
    }
    if (lpFormatEtc->cfFormat == CF_ENHMETAFILE && (lpFormatEtc->tymed & TYMED_ENHMF))
    {
        HENHMETAFILE h = pItem->GetEnhMetafile();
        if (h == NULL)
            return E_OUTOFMEMORY;
        lpStgMedium->tymed = TYMED_ENHMF;
        lpStgMedium->hEnhMetaFile = h;
        return S_OK;
    }
    return DV_E_FORMATETC;
}

// ---------------------------------------------------------------------------
// IPersistStorage: the document inside the container's storage

IMPLEMENT_IUNKNOWN(COleServerDoc, PersistStorage)

STDMETHODIMP COleServerDoc::XPersistStorage::GetClassID(LPCLSID pClassID)
{
    METHOD_PROLOGUE(COleServerDoc, PersistStorage)
    if (pClassID == NULL)
        return E_POINTER;
    return pThis->GetDocClassID(pClassID) ? S_OK : E_FAIL;
}

STDMETHODIMP COleServerDoc::XPersistStorage::IsDirty()
{
    METHOD_PROLOGUE(COleServerDoc, PersistStorage)
    return pThis->IsModified() ? S_OK : S_FALSE;
}

STDMETHODIMP COleServerDoc::XPersistStorage::InitNew(LPSTORAGE pStg)
{
    METHOD_PROLOGUE(COleServerDoc, PersistStorage)
    if (pStg == NULL)
        return E_POINTER;
    // A document takes its first storage once; InitNew and Load both refuse while one is held.
    if (pThis->m_lpRootStg != NULL)
        return CO_E_ALREADYINITIALIZED;
    pStg->AddRef();
    pThis->m_lpRootStg = pStg;
    pThis->m_bEmbedded = TRUE;
    pThis->SetModifiedFlag(FALSE);
    return S_OK;
}

STDMETHODIMP COleServerDoc::XPersistStorage::Load(LPSTORAGE pStg)
{
    METHOD_PROLOGUE(COleServerDoc, PersistStorage)
    if (pStg == NULL)
        return E_POINTER;
    // Checked before DeleteContents, so a second Load can't wipe a document that is already
    // loaded.
    if (pThis->m_lpRootStg != NULL)
        return CO_E_ALREADYINITIALIZED;
    HRESULT hr = S_OK;
    try
    {
        pThis->DeleteContents();
        pThis->LoadFromStorage(pStg);
    }
    catch (CException* e)
    {
        hr = COleException::Process(e);
        // General failures become a storage read error, which tells the container more; specific
        // codes pass unchanged. Save does the same with a write error.
        if (hr == E_UNEXPECTED || hr == E_FAIL)
            hr = STG_E_READFAULT;
        e->Delete();
        // A half-read document is emptied again. The storage hasn't been kept at this point.
        pThis->DeleteContents();
        return hr;
    }
    pStg->AddRef();
    pThis->m_lpRootStg = pStg;
    pThis->m_bEmbedded = TRUE;
    // Reading may have marked the document as changed; it now matches its storage.
    pThis->SetModifiedFlag(FALSE);
    return S_OK;
}

STDMETHODIMP COleServerDoc::XPersistStorage::Save(LPSTORAGE pStgSave, BOOL fSameAsLoad)
{
    METHOD_PROLOGUE(COleServerDoc, PersistStorage)
    if (pStgSave == NULL)
        return E_POINTER;
    try
    {
        pThis->SaveToStorage(pStgSave);
    }
    catch (CException* e)
    {
        HRESULT hr = COleException::Process(e);
        e->Delete();
        return hr == E_UNEXPECTED || hr == E_FAIL ? STG_E_WRITEFAULT : hr;
    }
    // The document counts as saved only when it went to its own storage. After a copy to another
    // one (fSameAsLoad FALSE) the changes are still missing from the original, so the flag stays.
    if (fSameAsLoad)
        pThis->SetModifiedFlag(FALSE);
    return S_OK;
}

STDMETHODIMP COleServerDoc::XPersistStorage::SaveCompleted(LPSTORAGE pStgNew)
{
    METHOD_PROLOGUE(COleServerDoc, PersistStorage)
    if (pStgNew != NULL)
    {
        // The new storage is referenced before the old one is released, as both may be the same
        // object. NULL means the document keeps the storage it has.
        pStgNew->AddRef();
        if (pThis->m_lpRootStg != NULL)
            pThis->m_lpRootStg->Release();
        pThis->m_lpRootStg = pStgNew;
    }
    pThis->NotifySaved();
    return S_OK;
}

STDMETHODIMP COleServerDoc::XPersistStorage::HandsOffStorage()
{
    METHOD_PROLOGUE(COleServerDoc, PersistStorage)
    if (pThis->m_lpRootStg != NULL)
    {
        // The container needs the storage to itself for a while; SaveCompleted brings a storage
        // back afterwards.
        pThis->m_lpRootStg->Release();
        pThis->m_lpRootStg = NULL;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// IOleObject

IMPLEMENT_IUNKNOWN(COleServerDoc, OleObject)

STDMETHODIMP COleServerDoc::XOleObject::SetClientSite(LPOLECLIENTSITE pClientSite)
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    if (pClientSite != NULL)
        pClientSite->AddRef();
    // The new site has its reference before the old one is released, so passing in the site
    // already held doesn't destroy it. NULL simply takes the site away.
    if (pThis->m_lpClientSite != NULL)
        pThis->m_lpClientSite->Release();
    pThis->m_lpClientSite = pClientSite;
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleObject::GetClientSite(LPOLECLIENTSITE* ppClientSite)
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    if (ppClientSite == NULL)
        return E_POINTER;
    *ppClientSite = pThis->m_lpClientSite;
    if (*ppClientSite != NULL)
        (*ppClientSite)->AddRef();
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleObject::SetHostNames(LPCOLESTR, LPCOLESTR szContainerObj)
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    pThis->m_strHostObj = szContainerObj != NULL ? CString(szContainerObj) : CString();
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleObject::Close(DWORD dwSaveOption)
{
    // OnCloseDocument tells the containers, and one may answer with Close; by then the work is
    // under way.
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    if (pThis->m_bClosing)
        return S_OK;
    // OLECLOSE_PROMPTSAVE is treated like OLECLOSE_SAVEIFDIRTY: no question is asked here. An
    // embedded document is saved through its container, one with a path to its file.
    if (dwSaveOption != OLECLOSE_NOSAVE && pThis->IsModified())
    {
        if (pThis->m_bEmbedded)
            pThis->SaveEmbedding();
        else if (!pThis->GetPathName().IsEmpty())
            pThis->OnSaveDocument(pThis->GetPathName());
    }
    pThis->OnCloseDocument();
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleObject::SetMoniker(DWORD, LPMONIKER)
{
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleObject::GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker,
                                                   LPMONIKER* ppmk)
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    if (ppmk == NULL)
        return E_POINTER;
    *ppmk = NULL;
    // A document with a file is known by it; an embedded one by its container.
    if (!pThis->m_strMoniker.IsEmpty())
    {
        BSTR b = AfxAllocSysString(pThis->m_strMoniker);
        // If the string couldn't be allocated, b is NULL and the result is E_OUTOFMEMORY;
        // SysFreeString accepts NULL.
        HRESULT hr = b != NULL ? ::CreateFileMoniker(b, ppmk) : E_OUTOFMEMORY;
        ::SysFreeString(b);
        return hr;
    }
    if (pThis->m_lpClientSite != NULL)
        return pThis->m_lpClientSite->GetMoniker(dwAssign, dwWhichMoniker, ppmk);
    return E_UNEXPECTED;
}

STDMETHODIMP COleServerDoc::XOleObject::InitFromData(LPDATAOBJECT, BOOL, DWORD)
{
    return E_NOTIMPL;
}

STDMETHODIMP COleServerDoc::XOleObject::GetClipboardData(DWORD, LPDATAOBJECT* ppDataObject)
{
    if (ppDataObject != NULL)
        *ppDataObject = NULL;
    return E_NOTIMPL;
}

STDMETHODIMP COleServerDoc::XOleObject::DoVerb(LONG iVerb, LPMSG, LPOLECLIENTSITE pActiveSite,
                                               LONG, HWND, LPCRECT)
{
    // A container may run a verb before it has called SetClientSite. The site passed with the verb
    // is then kept, since ActivateInPlace and OnShowDocument work from m_lpClientSite.
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    if (pActiveSite != NULL && pThis->m_lpClientSite == NULL)
        SetClientSite(pActiveSite);
    HRESULT hr = S_OK;
    try
    {
        // The site passed with the call has precedence over the stored one when looking for an
        // active-document host.
        hr = pThis->DoVerb(iVerb, pActiveSite != NULL ? pActiveSite : pThis->m_lpClientSite);
    }
    catch (CException* e)
    {
        hr = COleException::Process(e);
        e->Delete();
    }
    return hr;
}

STDMETHODIMP COleServerDoc::XOleObject::EnumVerbs(LPENUMOLEVERB* ppEnumOleVerb)
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    CLSID clsid;
    if (!pThis->GetDocClassID(&clsid))
        return E_FAIL;
    // The verbs come from the class's registry entries, so those must agree with the cases in
    // COleServerDoc::DoVerb, where verb 1 opens.
    return ::OleRegEnumVerbs(clsid, ppEnumOleVerb);
}

STDMETHODIMP COleServerDoc::XOleObject::Update()
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    pThis->NotifyChanged();
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleObject::IsUpToDate()
{
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleObject::GetUserClassID(CLSID* pClsid)
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    if (pClsid == NULL)
        return E_POINTER;
    return pThis->GetDocClassID(pClsid) ? S_OK : E_FAIL;
}

STDMETHODIMP COleServerDoc::XOleObject::GetUserType(DWORD dwFormOfType, LPOLESTR* pszUserType)
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    CLSID clsid;
    if (!pThis->GetDocClassID(&clsid))
        return E_FAIL;
    return ::OleRegGetUserType(clsid, dwFormOfType, pszUserType);
}

STDMETHODIMP COleServerDoc::XOleObject::SetExtent(DWORD dwDrawAspect, LPSIZEL psizel)
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    if (psizel == NULL)
        return E_POINTER;
    COleServerItem* pItem = pThis->GetEmbeddedItem();
    if (pItem == NULL)
        return E_UNEXPECTED;
    return pItem->OnSetExtent((DVASPECT)dwDrawAspect, CSize(psizel->cx, psizel->cy)) ? S_OK
                                                                                      : E_FAIL;
}

STDMETHODIMP COleServerDoc::XOleObject::GetExtent(DWORD dwDrawAspect, LPSIZEL psizel)
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    if (psizel == NULL)
        return E_POINTER;
    COleServerItem* pItem = pThis->GetEmbeddedItem();
    if (pItem == NULL)
        return E_UNEXPECTED;
    CSize size;
    if (!pItem->OnGetExtent((DVASPECT)dwDrawAspect, size))
        return E_FAIL;
    psizel->cx = size.cx;
    psizel->cy = size.cy;
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleObject::Advise(LPADVISESINK pAdvSink, LPDWORD pdwConnection)
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    if (pThis->m_lpOleAdviseHolder == NULL
        && FAILED(::CreateOleAdviseHolder(&pThis->m_lpOleAdviseHolder)))
        return E_OUTOFMEMORY;
    return pThis->m_lpOleAdviseHolder->Advise(pAdvSink, pdwConnection);
}

namespace {

// Both kinds of advise holder: connections end and are listed alike.
template <class Holder>
HRESULT HolderUnadvise(Holder* pHolder, DWORD dwConnection)
{
    // No holder means nobody ever connected, or the document has closed; either way the number
    // can't belong to a connection.
    return pHolder != NULL ? pHolder->Unadvise(dwConnection) : OLE_E_NOCONNECTION;
}

template <class Holder>
HRESULT HolderEnum(Holder* pHolder, LPENUMSTATDATA* ppenumAdvise)
{
    if (ppenumAdvise == NULL)
        return E_POINTER;
    *ppenumAdvise = NULL;
    return pHolder != NULL ? pHolder->EnumAdvise(ppenumAdvise) : E_FAIL;
}

} // namespace

STDMETHODIMP COleServerDoc::XOleObject::Unadvise(DWORD dwConnection)
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    return HolderUnadvise(pThis->m_lpOleAdviseHolder, dwConnection);
}

STDMETHODIMP COleServerDoc::XOleObject::EnumAdvise(LPENUMSTATDATA* ppenumAdvise)
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    return HolderEnum(pThis->m_lpOleAdviseHolder, ppenumAdvise);
}

STDMETHODIMP COleServerDoc::XOleObject::GetMiscStatus(DWORD dwAspect, LPDWORD pdwStatus)
{
    METHOD_PROLOGUE(COleServerDoc, OleObject)
    if (pdwStatus == NULL)
        return E_POINTER;
    CLSID clsid;
    if (!pThis->GetDocClassID(&clsid))
        return E_FAIL;
    return ::OleRegGetMiscStatus(clsid, dwAspect, pdwStatus);
}

STDMETHODIMP COleServerDoc::XOleObject::SetColorScheme(LPLOGPALETTE)
{
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// IDataObject: the embedded item's drawing

IMPLEMENT_IUNKNOWN(COleServerDoc, DataObject)

STDMETHODIMP COleServerDoc::XDataObject::GetData(LPFORMATETC pformatetcIn, LPSTGMEDIUM pmedium)
{
    METHOD_PROLOGUE(COleServerDoc, DataObject)
    return pThis->GetData(pformatetcIn, pmedium);
}

STDMETHODIMP COleServerDoc::XDataObject::GetDataHere(LPFORMATETC, LPSTGMEDIUM)
{
    return DV_E_FORMATETC;
}

// Answers whether GetData would support the format, without drawing anything. S_OK is no promise
// that the drawing itself will succeed.
STDMETHODIMP COleServerDoc::XDataObject::QueryGetData(LPFORMATETC pformatetc)
{
    if (pformatetc == NULL)
        return E_POINTER;
    if (pformatetc->dwAspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if ((pformatetc->cfFormat == CF_METAFILEPICT && (pformatetc->tymed & TYMED_MFPICT))
        || (pformatetc->cfFormat == CF_ENHMETAFILE && (pformatetc->tymed & TYMED_ENHMF)))
        return S_OK;
    return DV_E_FORMATETC;
}

STDMETHODIMP COleServerDoc::XDataObject::GetCanonicalFormatEtc(LPFORMATETC, LPFORMATETC pformatetcOut)
{
    // A NULL target device says the drawing doesn't depend on the one asked for, so the caller
    // needn't fetch it again for another device.
    if (pformatetcOut != NULL)
        pformatetcOut->ptd = NULL;
    return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP COleServerDoc::XDataObject::SetData(LPFORMATETC, LPSTGMEDIUM, BOOL)
{
    return E_NOTIMPL;
}

STDMETHODIMP COleServerDoc::XDataObject::EnumFormatEtc(DWORD dwDirection,
                                                       LPENUMFORMATETC* ppenumFormatEtc)
{
    if (ppenumFormatEtc == NULL)
        return E_POINTER;
    *ppenumFormatEtc = NULL;
    if (dwDirection != DATADIR_GET)
        return E_NOTIMPL;
    // The formats on offer, the same two that GetData makes. An lindex of -1 stands for the whole
    // drawing.
    FORMATETC formats[2] = {
        { CF_METAFILEPICT, NULL, DVASPECT_CONTENT, -1, TYMED_MFPICT },
        { CF_ENHMETAFILE, NULL, DVASPECT_CONTENT, -1, TYMED_ENHMF },
    };
    return ::SHCreateStdEnumFmtEtc(2, formats, ppenumFormatEtc);
}

STDMETHODIMP COleServerDoc::XDataObject::DAdvise(LPFORMATETC pformatetc, DWORD advf,
                                                 LPADVISESINK pAdvSink, LPDWORD pdwConnection)
{
    METHOD_PROLOGUE(COleServerDoc, DataObject)
    if (pThis->m_lpDataAdviseHolder == NULL
        && FAILED(::CreateDataAdviseHolder(&pThis->m_lpDataAdviseHolder)))
        return E_OUTOFMEMORY;
    // The data object goes along because the holder may have to fetch the drawing for the new sink
    // at once, for instance with ADVF_PRIMEFIRST.
    return pThis->m_lpDataAdviseHolder->Advise((LPDATAOBJECT)this, pformatetc, advf, pAdvSink,
                                               pdwConnection);
}

STDMETHODIMP COleServerDoc::XDataObject::DUnadvise(DWORD dwConnection)
{
    METHOD_PROLOGUE(COleServerDoc, DataObject)
    return HolderUnadvise(pThis->m_lpDataAdviseHolder, dwConnection);
}

STDMETHODIMP COleServerDoc::XDataObject::EnumDAdvise(LPENUMSTATDATA* ppenumAdvise)
{
    METHOD_PROLOGUE(COleServerDoc, DataObject)
    return HolderEnum(pThis->m_lpDataAdviseHolder, ppenumAdvise);
}

// ---------------------------------------------------------------------------
// In-place interfaces

IMPLEMENT_IUNKNOWN(COleServerDoc, OleInPlaceObject)

STDMETHODIMP COleServerDoc::XOleInPlaceObject::GetWindow(HWND* phwnd)
{
    METHOD_PROLOGUE(COleServerDoc, OleInPlaceObject)
    if (phwnd == NULL)
        return E_POINTER;
    *phwnd = pThis->m_pInPlaceFrame != NULL ? pThis->m_pInPlaceFrame->m_hWnd : NULL;
    // There is a window only while the document is in place, so a container asking at another time
    // gets NULL and E_FAIL.
    return *phwnd != NULL ? S_OK : E_FAIL;
}

STDMETHODIMP COleServerDoc::XOleInPlaceObject::ContextSensitiveHelp(BOOL)
{
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleInPlaceObject::InPlaceDeactivate()
{
    METHOD_PROLOGUE(COleServerDoc, OleInPlaceObject)
    pThis->OnDeactivate();
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleInPlaceObject::UIDeactivate()
{
    METHOD_PROLOGUE(COleServerDoc, OleInPlaceObject)
    pThis->OnDeactivateUI(FALSE);
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleInPlaceObject::SetObjectRects(LPCRECT lprcPosRect,
                                                              LPCRECT lprcClipRect)
{
    METHOD_PROLOGUE(COleServerDoc, OleInPlaceObject)
    if (lprcPosRect == NULL || lprcClipRect == NULL)
        return E_POINTER;
    if (pThis->m_pInPlaceFrame == NULL)
        return E_UNEXPECTED;
    // Both rectangles are in the coordinates of the container's window: the first is the object's
    // place, the second the part that may be seen.
    pThis->m_pInPlaceFrame->RepositionFrame(lprcPosRect, lprcClipRect);
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleInPlaceObject::ReactivateAndUndo()
{
    // No undo state is kept after deactivation, so the container must not expect the last edit to
    // come back.
    return INPLACE_E_NOTUNDOABLE;
}

IMPLEMENT_IUNKNOWN(COleServerDoc, OleInPlaceActiveObject)

STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::GetWindow(HWND* phwnd)
{
    METHOD_PROLOGUE(COleServerDoc, OleInPlaceActiveObject)
    return pThis->m_xOleInPlaceObject.GetWindow(phwnd);
}

STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::ContextSensitiveHelp(BOOL)
{
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::TranslateAccelerator(LPMSG lpmsg)
{
    // The container's message loop offers its messages (an object in the
    // container's own process has no loop of its own).
    METHOD_PROLOGUE(COleServerDoc, OleInPlaceActiveObject)
    if (lpmsg == NULL)
        return E_POINTER;
    COleIPFrameWnd* pFrame = pThis->m_pInPlaceFrame;
    if (pFrame == NULL)
        return S_FALSE;
    // S_OK tells the container that the message has been used up; S_FALSE leaves it to translate
    // and dispatch the message itself. The walk goes from the message's window up to the in-place
    // frame.
    return CWnd::WalkPreTranslateTree(pFrame->m_hWnd, lpmsg) ? S_OK : S_FALSE;
}

STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::OnFrameWindowActivate(BOOL)
{
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::OnDocWindowActivate(BOOL)
{
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::ResizeBorder(LPCRECT, LPOLEINPLACEUIWINDOW,
                                                                 BOOL)
{
    // The border rectangle and window passed in aren't used; the main frame's RecalcLayout does
    // the work, and without a main frame there is nothing to lay out.
    METHOD_PROLOGUE(COleServerDoc, OleInPlaceActiveObject)
    if (pThis->m_pInPlaceFrame != NULL && pThis->m_pInPlaceFrame->m_pMainFrame != NULL)
        pThis->m_pInPlaceFrame->m_pMainFrame->RecalcLayout();
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::EnableModeless(BOOL)
{
    return S_OK;
}

// ---------------------------------------------------------------------------
// IOleDocument: active-document hosting

IMPLEMENT_IUNKNOWN(COleServerDoc, OleDocument)

STDMETHODIMP COleServerDoc::XOleDocument::CreateView(LPOLEINPLACESITE pIPSite, LPSTREAM pstm,
                                                     DWORD dwReserved, LPOLEDOCUMENTVIEW* ppView)
{
    METHOD_PROLOGUE(COleServerDoc, OleDocument)
    if (ppView == NULL)
        return E_POINTER;
    *ppView = NULL;
    // Restoring a view's state from a stream isn't supported, so a stream is refused rather than
    // ignored.
    if (pstm != NULL || dwReserved != 0)
        return E_INVALIDARG;
    // One view per document.
    if (pThis->m_pDocObjectServer != NULL)
        return E_FAIL;
    LPOLEDOCUMENTSITE lpDocSite = NULL;
    // lpDocSite stays NULL when there is no client site or it isn't an active-document host; the
    // view object is made all the same.
    if (pThis->m_lpClientSite != NULL)
        pThis->m_lpClientSite->QueryInterface(IID_IOleDocumentSite, (void**)&lpDocSite);
    CDocObjectServer* pServer = NULL;
    try
    {
        pServer = pThis->GetDocObjectServer(lpDocSite);
    }
    catch (CException* e)
    {
        e->Delete();
    }
    if (lpDocSite != NULL)
        lpDocSite->Release();
    if (pServer == NULL)
        return E_FAIL;
    // Kept without a reference of its own. It also tells ActivateInPlace to hide the resize
    // border.
    pThis->m_pDocObjectServer = pServer;
    if (pIPSite != NULL)
    {
        // The reference given here belongs to the view object from now on.
        pIPSite->AddRef();
        pServer->m_pViewSite = pIPSite;
    }
    // The container's reference must be taken before the creating one is released; the other way
    // round the count would fall to zero and the new object be destroyed.
    HRESULT hr = (HRESULT)pServer->ExternalQueryInterface(&IID_IOleDocumentView, (void**)ppView);
    pServer->InternalRelease();   // the container's reference is the one left
    return hr;
}

STDMETHODIMP COleServerDoc::XOleDocument::GetDocMiscStatus(LPDWORD pdwStatus)
{
    if (pdwStatus == NULL)
        return E_POINTER;
    *pdwStatus = 0;
    // No flags: the document claims none of the special abilities or limits that DOCMISC bits
    // describe.
    return S_OK;
}

STDMETHODIMP COleServerDoc::XOleDocument::EnumViews(LPENUMOLEDOCUMENTVIEWS* ppEnum,
                                                    LPOLEDOCUMENTVIEW* ppView)
{
    METHOD_PROLOGUE(COleServerDoc, OleDocument)
    if (ppEnum == NULL || ppView == NULL)
        return E_POINTER;
    *ppEnum = NULL;
    *ppView = NULL;
    if (pThis->m_pDocObjectServer == NULL)
        return E_FAIL;
    // With a single view, the interface lets it be returned directly in ppView while ppEnum stays
    // NULL.
    return (HRESULT)pThis->m_pDocObjectServer->ExternalQueryInterface(&IID_IOleDocumentView,
                                                                      (void**)ppView);
}

// ---------------------------------------------------------------------------
// COleTemplateServer

COleTemplateServer::COleTemplateServer()
    : COleObjectFactory(CLSID_NULL, NULL, FALSE, NULL, AfxGetAppModuleState()),
      m_pDocTemplate(NULL), m_nAppType(OAT_INPLACE_SERVER)
{
}

COleTemplateServer::~COleTemplateServer() {}

// Fills in the factory, which its constructor left without class identifier and template. It must
// run before the server can create or register anything: OnCreateObject returns NULL and
// UpdateRegistry does nothing without a template.
void COleTemplateServer::ConnectTemplate(REFCLSID clsid, CDocTemplate* pDocTemplate,
                                         BOOL bMultiInstance)
{
    m_clsid = clsid;
    m_pDocTemplate = pDocTemplate;
    m_bMultiInstance = bMultiInstance;
    m_pModuleState = AfxGetModuleState();
    m_pRuntimeClass = pDocTemplate != NULL ? pDocTemplate->m_pDocClass : NULL;
    m_strProgID.Empty();
    if (pDocTemplate != NULL)
        pDocTemplate->GetDocString(m_strProgID, CDocTemplate::regFileTypeId);
    // Points into m_strProgID, so it is valid only while that string isn't changed. NULL means the
    // template has no type name, and UpdateRegistry then skips registration.
    m_lpszProgID = m_strProgID.IsEmpty() ? NULL : (LPCTSTR)m_strProgID;
}

COleTemplateServer* PASCAL COleTemplateServer::FromTemplate(CDocTemplate* pTemplate)
{
    if (pTemplate == NULL)
        return NULL;
    for (COleObjectFactory* p = COleObjectFactory::GetFirstFactory(); p != NULL;
         p = p->m_pNextFactory)
    {
        // The list holds the module's other factories too; the cast gives NULL for those that
        // aren't template servers.
        COleTemplateServer* pServer = DYNAMIC_DOWNCAST(COleTemplateServer, p);
        if (pServer != NULL && pServer->m_pDocTemplate == pTemplate)
            return pServer;
    }
    return NULL;
}

CCmdTarget* COleTemplateServer::OnCreateObject()
{
    if (m_pDocTemplate == NULL)
        return NULL;
    // A document made for a client leaves the user's control of the
    // program as it was.
    BOOL bUserCtrl = AfxOleGetUserCtrl();
    // No file name and FALSE make a new, invisible document; DoVerb shows it later if the client
    // asks.
    CDocument* pDoc = m_pDocTemplate->OpenDocumentFile(NULL, FALSE);
    AfxOleSetUserCtrl(bUserCtrl);
    if (pDoc == NULL)
        return NULL;
    // With the flag left TRUE, OnCloseDocument would release a reference that now belongs to the
    // client. A document of another class is returned as it is.
    if (COleServerDoc* pServerDoc = DYNAMIC_DOWNCAST(COleServerDoc, pDoc))
        pServerDoc->m_bOwnRef = FALSE;   // the framework's reference goes to the client
    return pDoc;
}

namespace {

// The identifier of the type library embedded in the program (resource
// TYPELIB 1); FALSE when it has none.
BOOL ModuleTypeLibID(GUID* pLibID)
{
    HINSTANCE hInst = AfxGetModuleState()->m_hCurrentInstanceHandle;
    // Looking for the resource first avoids loading the file as a type library when there is none
    // inside.
    if (::FindResourceA(hInst, MAKEINTRESOURCEA(1), "TYPELIB") == NULL)
        return FALSE;
    char szPath[MAX_PATH + 1];
    DWORD n = ::GetModuleFileNameA(hInst, szPath, MAX_PATH);
    // A length of MAX_PATH means the path was cut off, and a shortened path could name another
    // file.
    if (n == 0 || n >= MAX_PATH)
        return FALSE;
    szPath[n] = 0;
    BSTR b = AfxAllocSysString(szPath);
    ITypeLib* pLib = NULL;
    BOOL bOK = FALSE;
    // REGKIND_NONE only reads the library; registering it is left to UpdateRegistry.
    if (b != NULL && SUCCEEDED(::LoadTypeLibEx(b, REGKIND_NONE, &pLib)))
    {
        TLIBATTR* pAttr = NULL;
        if (SUCCEEDED(pLib->GetLibAttr(&pAttr)))
        {
            *pLibID = pAttr->guid;
            // The attributes belong to the library, so the identifier is copied out before they
            // are given back.
            pLib->ReleaseTLibAttr(pAttr);
            bOK = TRUE;
        }
        pLib->Release();
    }
    ::SysFreeString(b);
    return bOK;
}

// The template's file extension (".qot"), empty when it has none.
CString TemplateExtension(CDocTemplate* pTemplate)
{
    CString strExt;
    // A text without the leading dot is refused: ".qot" is returned, "qot" gives an empty string.
    // Callers use the result as a key name under HKEY_CLASSES_ROOT, so nothing else may get
    // through.
    if (pTemplate == NULL || !pTemplate->GetDocString(strExt, CDocTemplate::filterExt)
        || strExt.IsEmpty() || strExt[0] != '.')
        return CString();
    return strExt;
}

} // namespace

void COleTemplateServer::UpdateRegistry(LPCTSTR)
{
    // The argument is ignored. The type last passed to the other overload is used, or
    // OAT_INPLACE_SERVER from the constructor.
    UpdateRegistry(m_nAppType);
}

void COleTemplateServer::UpdateRegistry(OLE_APPTYPE nAppType)
{
    m_nAppType = nAppType;
    if (m_pDocTemplate == NULL || m_lpszProgID == NULL)
        return;
    CString strLong, strShort;
    m_pDocTemplate->GetDocString(strLong, CDocTemplate::regFileTypeName);
    m_pDocTemplate->GetDocString(strShort, CDocTemplate::fileNewName);
    // Names fall back step by step. With no fileNewName, a docName of "Quote" and no
    // regFileTypeName, both the short and the long name become "Quote". If nothing is found, NULL
    // is passed on.
    if (strShort.IsEmpty())
        m_pDocTemplate->GetDocString(strShort, CDocTemplate::docName);
    if (strLong.IsEmpty())
        strLong = strShort;
    AfxOleRegisterServerClass(m_clsid, m_lpszProgID, strShort.IsEmpty() ? NULL : (LPCTSTR)strShort,
                              strLong.IsEmpty() ? NULL : (LPCTSTR)strLong, nAppType);
    // Files of the type are this class's (GetClassFile of a flat file).
    CString strExt = TemplateExtension(m_pDocTemplate);
    // Writes the program identifier as the default value of the extension's key; Unregister
    // compares against this value.
    if (!strExt.IsEmpty())
        ::RegSetValueA(HKEY_CLASSES_ROOT, strExt, REG_SZ, m_lpszProgID, 0);
    GUID libid;
    if (ModuleTypeLibID(&libid))
        AfxOleRegisterTypeLib(AfxGetModuleState()->m_hCurrentInstanceHandle, libid);
}

BOOL COleTemplateServer::Unregister()
{
    BOOL bOK = AfxOleUnregisterClass(m_clsid, m_lpszProgID);
    CString strExt = TemplateExtension(m_pDocTemplate);
    if (!strExt.IsEmpty() && m_lpszProgID != NULL)
    {
        // The extension goes only while it still names this class.
        char szValue[256];
        // RegQueryValueA takes the size in bytes. A value that doesn't fit makes the call fail,
        // and the extension is then left in place.
        LONG cb = sizeof(szValue);
        if (::RegQueryValueA(HKEY_CLASSES_ROOT, strExt, szValue, &cb) == ERROR_SUCCESS
            && lstrcmpiA(szValue, m_lpszProgID) == 0)
            ::RegDeleteTreeA(HKEY_CLASSES_ROOT, strExt);
    }
    GUID libid;
    // A program without a type library has nothing to undo here, so this doesn't count as a
    // failure.
    if (ModuleTypeLibID(&libid) && !AfxOleUnregisterTypeLib(libid))
        bOK = FALSE;
    return bOK;
}
