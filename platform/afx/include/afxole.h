// OLE pieces of the framework layer: a CFile over an IStream, compound-file
// documents, linking documents registered in the running-object table, OLE
// server documents with their items (embedding, drawing into the
// container's cache, in-place and active-document activation), the
// template server, in-place frames, drag and drop and data sources.
#ifndef QUIRE_AFXOLE_H
#define QUIRE_AFXOLE_H

#include "afx.h"
#include <objbase.h>
#include <objidl.h>

// A framework file whose bytes live in a structured-storage stream.
// The object holds one reference to its stream: Attach takes over the
// caller's reference, Close and the destructor release it, Detach hands it
// back unreleased. Failures of the stream throw CFileException* (the cause
// mapped from the HRESULT, the HRESULT itself as the OS error).
class AFX_CORE_API COleStreamFile : public CFile
{
    DECLARE_DYNAMIC(COleStreamFile)
public:
    explicit COleStreamFile(LPSTREAM lpStream = NULL);
    virtual ~COleStreamFile();

    void Attach(LPSTREAM lpStream);
    LPSTREAM Detach();
    IStream* GetStream() const { return m_lpStream; }

    // Open or create a stream of a storage; nOpenFlags are CFile::OpenFlags,
    // which have the values of the STGM_ modes (exclusive sharing is
    // always added, since structured storage requires it for sub-elements).
    BOOL OpenStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName,
                    DWORD nOpenFlags = modeReadWrite | shareExclusive,
                    CFileException* pError = NULL);
    BOOL CreateStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName,
                      DWORD nOpenFlags = modeReadWrite | shareExclusive | modeCreate,
                      CFileException* pError = NULL);

    virtual DWORD GetPosition() const;
    virtual CString GetFilePath() const;
    virtual LONG Seek(LONG lOff, UINT nFrom);
    virtual void SetLength(DWORD dwNewLen);
    virtual DWORD GetLength() const;
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual void LockRange(DWORD dwPos, DWORD dwCount);
    virtual void UnlockRange(DWORD dwPos, DWORD dwCount);
    virtual void Abort();
    virtual void Flush();
    virtual void Close();
    virtual CFile* Duplicate() const;

    // Throws the CFileException* that matches a failed stream call.
    [[noreturn]] static void PASCAL ThrowHResult(HRESULT hr, LPCTSTR lpszFileName = NULL);
    static int PASCAL HResultToCause(HRESULT hr);

protected:
    LPSTREAM m_lpStream;
};

#include "afxdisp.h"
#include "afxdocview.h"
#include "afxbars.h"
#include <docobj.h>

class COleDocument;
class COleServerDoc;
class COleServerItem;
class COleIPFrameWnd;
class CDocObjectServer;
class COleTemplateServer;

typedef DWORD DROPEFFECT;

// Commands of the server side.
#define ID_CANCEL_EDIT_SRVR             0xE206   // Escape: leave in-place editing

// ---------------------------------------------------------------------------
// Documents holding OLE items

// One item of an OLE document (a server item, or an embedded client item).
class AFX_CORE_API CDocItem : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocItem)
public:
    virtual ~CDocItem();
    COleDocument* GetDocument() const { return m_pDocument; }
    virtual BOOL IsBlank() const;
protected:
    CDocItem();
    COleDocument* m_pDocument;
    friend class COleDocument;
};

// An embedded object of a container document.  The system's documents
// contain no objects: the class exists for GetInPlaceActiveItem's answer.
class AFX_CORE_API COleClientItem : public CDocItem
{
    DECLARE_DYNAMIC(COleClientItem)
public:
    virtual ~COleClientItem();
    BOOL IsInPlaceActive() const { return FALSE; }
    CView* GetActiveView() const { return NULL; }
    virtual void Deactivate() {}
protected:
    COleClientItem() {}
};

// A document whose file is a compound file (EnableCompoundFile): its
// contents are the "Contents" stream of the root storage, serialized as
// usual.  Saving writes a new compound file beside the old one and moves
// it over.
class AFX_CORE_API COleDocument : public CDocument
{
    DECLARE_DYNAMIC(COleDocument)
public:
    COleDocument();
    virtual ~COleDocument();

    void EnableCompoundFile(BOOL bEnable = TRUE) { m_bCompoundFile = bEnable; }
    BOOL HasCompoundFile() const { return m_bCompoundFile; }

    // The item list (not owned: items delete themselves or are deleted by
    // DeleteContents of the derived document).
    virtual void AddItem(CDocItem* pItem);
    virtual void RemoveItem(CDocItem* pItem);
    virtual POSITION GetStartPosition() const;
    virtual CDocItem* GetNextItem(POSITION& pos) const;
    // The item active in place in pWnd: none, since these documents
    // contain no objects.
    virtual COleClientItem* GetInPlaceActiveItem(CWnd* pWnd);

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    virtual void OnCloseDocument();

    // The class written into the storages this document saves.
    virtual BOOL GetDocClassID(CLSID* pClsid);

    LPSTORAGE m_lpRootStg;    // the storage of an embedded document
    BOOL m_bCompoundFile;

protected:
    CPtrList m_docItemList;
    // The document from / into the "Contents" stream of pStorage;
    // framework exceptions on failure.
    void LoadFromStorage(LPSTORAGE pStorage);
    void SaveToStorage(LPSTORAGE pStorage);

    afx_msg void OnEditLinks();
    afx_msg BOOL OnOleVerb(UINT nID);
    afx_msg void OnUpdateNever(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

// A document that links can find: while it has a file it is registered in
// the running-object table under the file's moniker, so that a link to the
// file binds to the open document, and it answers IPersistFile, so that a
// link to a closed file opens it in this program.
class AFX_CORE_API COleLinkingDoc : public COleDocument
{
    DECLARE_DYNAMIC(COleLinkingDoc)
public:
    COleLinkingDoc();
    virtual ~COleLinkingDoc();

    // Registration in the running-object table (pFactory: the class the
    // document's file belongs to).  FALSE when the moniker or the table
    // refuse.
    BOOL Register(COleObjectFactory* pFactory, LPCTSTR lpszPathName);
    void Revoke();
    BOOL IsRegistered() const { return m_dwRegister != 0; }
    // Registers the document when its template is connected to a server
    // (bMessage: report a failure to the user).
    virtual BOOL RegisterIfServerAttached(LPCTSTR lpszPathName, BOOL bMessage);

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    virtual void OnCloseDocument();
    virtual BOOL GetDocClassID(CLSID* pClsid);

    // The file name the running-object table knows the document by.
    CString m_strMoniker;
    COleObjectFactory* m_pFactory;
    DWORD m_dwRegister;

protected:
    BEGIN_INTERFACE_PART(PersistFile, IPersistFile)
        STDMETHOD(GetClassID)(LPCLSID pClassID);
        STDMETHOD(IsDirty)();
        STDMETHOD(Load)(LPCOLESTR pszFileName, DWORD dwMode);
        STDMETHOD(Save)(LPCOLESTR pszFileName, BOOL fRemember);
        STDMETHOD(SaveCompleted)(LPCOLESTR pszFileName);
        STDMETHOD(GetCurFile)(LPOLESTR* ppszFileName);
    END_INTERFACE_PART(PersistFile)

    DECLARE_INTERFACE_MAP()
};

// ---------------------------------------------------------------------------
// Server documents and items

// The item that stands for a server document in its container: it draws
// the document (into the metafile the container caches), gives its size
// and saves it.
class AFX_CORE_API COleServerItem : public CDocItem
{
    DECLARE_DYNAMIC(COleServerItem)
public:
    virtual ~COleServerItem();
    COleServerDoc* GetDocument() const { return (COleServerDoc*)m_pDocument; }

    // Draws the item; rSize: its extent in HIMETRIC.
    virtual BOOL OnDraw(CDC* pDC, CSize& rSize) = 0;
    // The size of an aspect in HIMETRIC; FALSE for aspects the item lacks
    // (by default the content's size is m_sizeExtent).
    virtual BOOL OnGetExtent(DVASPECT nDrawAspect, CSize& rSize);
    virtual BOOL OnSetExtent(DVASPECT nDrawAspect, const CSize& size);
    virtual void Serialize(CArchive& ar);
    BOOL IsLinkedItem() const;
    // Tells the container that the drawing changed.
    void NotifyChanged(DVASPECT nDrawAspect = DVASPECT_CONTENT);

    // The item drawn into a Windows metafile picture (HIMETRIC extent):
    // what containers cache; NULL when it cannot be drawn.
    HGLOBAL GetMetafilePict();
    HENHMETAFILE GetEnhMetafile();

    CSize m_sizeExtent;   // HIMETRIC
    BOOL m_bAutoDelete;

protected:
    COleServerItem(COleServerDoc* pServerDoc, BOOL bAutoDelete);
    friend class COleServerDoc;
};

// The item of a server that also hosts its documents as active documents.
class AFX_CORE_API CDocObjectServerItem : public COleServerItem
{
    DECLARE_DYNAMIC(CDocObjectServerItem)
public:
    virtual ~CDocObjectServerItem();
protected:
    CDocObjectServerItem(COleServerDoc* pServerDoc, BOOL bAutoDelete);
};

// A document that containers embed and link, activate in place or host as
// an active document.  Its COM object answers IPersistStorage, IOleObject,
// IDataObject, the in-place interfaces and IOleDocument; the drawing and
// size come from its embedded item (OnGetEmbeddedItem).
//
// Lifetime: the document starts with one reference, the framework's; a
// document made for a client hands that reference to the client.  Closing
// the document lets go of the framework's reference; the last reference
// closes a document still open and deletes it.
class AFX_CORE_API COleServerDoc : public COleLinkingDoc
{
    DECLARE_DYNAMIC(COleServerDoc)
public:
    COleServerDoc();
    virtual ~COleServerDoc();

    COleServerItem* GetEmbeddedItem();
    BOOL IsEmbedded() const { return m_bEmbedded; }
    BOOL IsInPlaceActive() const { return m_pInPlaceFrame != NULL; }
    COleIPFrameWnd* GetInPlaceFrame() const { return m_pInPlaceFrame; }
    LPOLECLIENTSITE GetClientSite() const { return m_lpClientSite; }

    // Notifications to the containers.
    void NotifyChanged();
    void NotifySaved();
    void NotifyClosed();

    // Saves into the container's storage (the client site's SaveObject).
    void SaveEmbedding();

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual void OnCloseDocument();
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    virtual void OnFinalRelease();
    virtual void SetModifiedFlag(BOOL bModified = TRUE);

    // Overridables of the server side.
    virtual COleServerItem* OnGetEmbeddedItem() = 0;
    // Shows the document in its own window (open editing) or hides it.
    virtual void OnShowDocument(BOOL bShow);
    // The in-place frame, child of pParentWnd (default: the template's
    // in-place frame class with its view), and its end.
    virtual COleIPFrameWnd* CreateInPlaceFrame(CWnd* pParentWnd);
    virtual void DestroyInPlaceFrame(COleIPFrameWnd* pFrameWnd);
    // Leaves the in-place user interface (menus, toolbars) and stays in place.
    virtual void OnDeactivateUI(BOOL bUndoable);
    // Leaves in-place activation altogether.
    virtual void OnDeactivate();
    // The active-document server of a container site (default: a
    // CDocObjectServer); NULL refuses active-document hosting.
    virtual CDocObjectServer* GetDocObjectServer(LPOLEDOCUMENTSITE pDocSite);

    // In-place activation in the window of pSite (NULL: the client site);
    // bUIActivate also merges the menus and places the toolbars in the
    // container's frame.
    BOOL ActivateInPlace(BOOL bUIActivate, LPOLEINPLACESITE pSite = NULL);
    BOOL UIActivate();

    BOOL m_bOwnRef;          // the framework's reference is still held
    BOOL m_bClosing;
    CString m_strHostObj;    // the container's name for the object
    LPOLECLIENTSITE m_lpClientSite;
    LPOLEADVISEHOLDER m_lpOleAdviseHolder;
    LPDATAADVISEHOLDER m_lpDataAdviseHolder;
    COleServerItem* m_pEmbeddedItem;
    COleIPFrameWnd* m_pInPlaceFrame;
    CDocObjectServer* m_pDocObjectServer;
    LPOLEINPLACESITE m_lpIPSite;   // while in place
    BOOL m_bUIActive;

protected:
    HRESULT DoVerb(LONG iVerb, LPOLECLIENTSITE lpClientSite);
    HRESULT GetData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium);
    afx_msg void OnCancelEditSrvr();

    BEGIN_INTERFACE_PART(PersistStorage, IPersistStorage)
        STDMETHOD(GetClassID)(LPCLSID pClassID);
        STDMETHOD(IsDirty)();
        STDMETHOD(InitNew)(LPSTORAGE pStg);
        STDMETHOD(Load)(LPSTORAGE pStg);
        STDMETHOD(Save)(LPSTORAGE pStgSave, BOOL fSameAsLoad);
        STDMETHOD(SaveCompleted)(LPSTORAGE pStgNew);
        STDMETHOD(HandsOffStorage)();
    END_INTERFACE_PART(PersistStorage)

    BEGIN_INTERFACE_PART(OleObject, IOleObject)
        STDMETHOD(SetClientSite)(LPOLECLIENTSITE pClientSite);
        STDMETHOD(GetClientSite)(LPOLECLIENTSITE* ppClientSite);
        STDMETHOD(SetHostNames)(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj);
        STDMETHOD(Close)(DWORD dwSaveOption);
        STDMETHOD(SetMoniker)(DWORD dwWhichMoniker, LPMONIKER pmk);
        STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, LPMONIKER* ppmk);
        STDMETHOD(InitFromData)(LPDATAOBJECT pDataObject, BOOL fCreation, DWORD dwReserved);
        STDMETHOD(GetClipboardData)(DWORD dwReserved, LPDATAOBJECT* ppDataObject);
        STDMETHOD(DoVerb)(LONG iVerb, LPMSG lpmsg, LPOLECLIENTSITE pActiveSite, LONG lindex,
                          HWND hwndParent, LPCRECT lprcPosRect);
        STDMETHOD(EnumVerbs)(LPENUMOLEVERB* ppEnumOleVerb);
        STDMETHOD(Update)();
        STDMETHOD(IsUpToDate)();
        STDMETHOD(GetUserClassID)(CLSID* pClsid);
        STDMETHOD(GetUserType)(DWORD dwFormOfType, LPOLESTR* pszUserType);
        STDMETHOD(SetExtent)(DWORD dwDrawAspect, LPSIZEL psizel);
        STDMETHOD(GetExtent)(DWORD dwDrawAspect, LPSIZEL psizel);
        STDMETHOD(Advise)(LPADVISESINK pAdvSink, LPDWORD pdwConnection);
        STDMETHOD(Unadvise)(DWORD dwConnection);
        STDMETHOD(EnumAdvise)(LPENUMSTATDATA* ppenumAdvise);
        STDMETHOD(GetMiscStatus)(DWORD dwAspect, LPDWORD pdwStatus);
        STDMETHOD(SetColorScheme)(LPLOGPALETTE pLogpal);
    END_INTERFACE_PART(OleObject)

    BEGIN_INTERFACE_PART(DataObject, IDataObject)
        STDMETHOD(GetData)(LPFORMATETC pformatetcIn, LPSTGMEDIUM pmedium);
        STDMETHOD(GetDataHere)(LPFORMATETC pformatetc, LPSTGMEDIUM pmedium);
        STDMETHOD(QueryGetData)(LPFORMATETC pformatetc);
        STDMETHOD(GetCanonicalFormatEtc)(LPFORMATETC pformatectIn, LPFORMATETC pformatetcOut);
        STDMETHOD(SetData)(LPFORMATETC pformatetc, LPSTGMEDIUM pmedium, BOOL fRelease);
        STDMETHOD(EnumFormatEtc)(DWORD dwDirection, LPENUMFORMATETC* ppenumFormatEtc);
        STDMETHOD(DAdvise)(LPFORMATETC pformatetc, DWORD advf, LPADVISESINK pAdvSink,
                           LPDWORD pdwConnection);
        STDMETHOD(DUnadvise)(DWORD dwConnection);
        STDMETHOD(EnumDAdvise)(LPENUMSTATDATA* ppenumAdvise);
    END_INTERFACE_PART(DataObject)

    BEGIN_INTERFACE_PART(OleInPlaceObject, IOleInPlaceObject)
        STDMETHOD(GetWindow)(HWND* phwnd);
        STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode);
        STDMETHOD(InPlaceDeactivate)();
        STDMETHOD(UIDeactivate)();
        STDMETHOD(SetObjectRects)(LPCRECT lprcPosRect, LPCRECT lprcClipRect);
        STDMETHOD(ReactivateAndUndo)();
    END_INTERFACE_PART(OleInPlaceObject)

    BEGIN_INTERFACE_PART(OleInPlaceActiveObject, IOleInPlaceActiveObject)
        STDMETHOD(GetWindow)(HWND* phwnd);
        STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode);
        STDMETHOD(TranslateAccelerator)(LPMSG lpmsg);
        STDMETHOD(OnFrameWindowActivate)(BOOL fActivate);
        STDMETHOD(OnDocWindowActivate)(BOOL fActivate);
        STDMETHOD(ResizeBorder)(LPCRECT prcBorder, LPOLEINPLACEUIWINDOW pUIWindow,
                                BOOL fFrameWindow);
        STDMETHOD(EnableModeless)(BOOL fEnable);
    END_INTERFACE_PART(OleInPlaceActiveObject)

    BEGIN_INTERFACE_PART(OleDocument, IOleDocument)
        STDMETHOD(CreateView)(LPOLEINPLACESITE pIPSite, LPSTREAM pstm, DWORD dwReserved,
                              LPOLEDOCUMENTVIEW* ppView);
        STDMETHOD(GetDocMiscStatus)(LPDWORD pdwStatus);
        STDMETHOD(EnumViews)(LPENUMOLEDOCUMENTVIEWS* ppEnum, LPOLEDOCUMENTVIEW* ppView);
    END_INTERFACE_PART(OleDocument)

    DECLARE_INTERFACE_MAP()
    DECLARE_MESSAGE_MAP()

    friend class COleIPFrameWnd;
    friend class CDocObjectServer;
    friend class COleTemplateServer;
};

// The active-document side of a server document in one container site:
// its one view (IOleDocumentView), commands (IOleCommandTarget) and
// printing (IPrint).  It lives while the container holds it.
class AFX_CORE_API CDocObjectServer : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocObjectServer)
public:
    CDocObjectServer(COleServerDoc* pOwner, LPOLEDOCUMENTSITE pDocSite = NULL);
    virtual ~CDocObjectServer();

    COleServerDoc* m_pOwner;
    LPOLEDOCUMENTSITE m_pDocSite;
    LPOLEINPLACESITE m_pViewSite;
    BOOL m_bShown;
    // Called when the container lets go (the document forgets it).
    void ReleaseDocument();

protected:
    virtual void OnFinalRelease();

    BEGIN_INTERFACE_PART(DocView, IOleDocumentView)
        STDMETHOD(SetInPlaceSite)(LPOLEINPLACESITE pIPSite);
        STDMETHOD(GetInPlaceSite)(LPOLEINPLACESITE* ppIPSite);
        STDMETHOD(GetDocument)(LPUNKNOWN* ppunk);
        STDMETHOD(SetRect)(LPRECT prcView);
        STDMETHOD(GetRect)(LPRECT prcView);
        STDMETHOD(SetRectComplex)(LPRECT prcView, LPRECT prcHScroll, LPRECT prcVScroll,
                                  LPRECT prcSizeBox);
        STDMETHOD(Show)(BOOL fShow);
        STDMETHOD(UIActivate)(BOOL fUIActivate);
        STDMETHOD(Open)();
        STDMETHOD(CloseView)(DWORD dwReserved);
        STDMETHOD(SaveViewState)(LPSTREAM pstm);
        STDMETHOD(ApplyViewState)(LPSTREAM pstm);
        STDMETHOD(Clone)(LPOLEINPLACESITE pIPSiteNew, LPOLEDOCUMENTVIEW* ppViewNew);
    END_INTERFACE_PART(DocView)

    BEGIN_INTERFACE_PART(OleCommandTarget, IOleCommandTarget)
        STDMETHOD(QueryStatus)(const GUID* pguidCmdGroup, ULONG cCmds, OLECMD prgCmds[],
                               OLECMDTEXT* pCmdText);
        STDMETHOD(Exec)(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD nCmdexecopt,
                        VARIANTARG* pvaIn, VARIANTARG* pvaOut);
    END_INTERFACE_PART(OleCommandTarget)

    DECLARE_INTERFACE_MAP()
};

// The factory of a document template: each client gets a new document of
// the template (made hidden), all in one running program unless
// bMultiInstance.
class AFX_CORE_API COleTemplateServer : public COleObjectFactory
{
    DECLARE_DYNAMIC(COleTemplateServer)
public:
    COleTemplateServer();
    virtual ~COleTemplateServer();

    void ConnectTemplate(REFCLSID clsid, CDocTemplate* pDocTemplate, BOOL bMultiInstance);
    // The class, ProgID (the template's registry file type), its names,
    // the file extension and, when the program embeds one, its type
    // library.
    void UpdateRegistry(OLE_APPTYPE nAppType = OAT_INPLACE_SERVER);
    // From UpdateRegistryAll: the kind last registered (in-place server
    // when none was).
    virtual void UpdateRegistry(LPCTSTR lpszProgID);
    // Removes everything UpdateRegistry wrote.
    BOOL Unregister();
    virtual CCmdTarget* OnCreateObject();

    static COleTemplateServer* PASCAL FromTemplate(CDocTemplate* pTemplate);

    CDocTemplate* m_pDocTemplate;
    CString m_strProgID;
    OLE_APPTYPE m_nAppType;
};

// ---------------------------------------------------------------------------
// In-place frames

// The frame of a document active in place: a child of the container's
// window holding the document's view; its control bars go into the
// container's frame (OnCreateControlBars), its menu into the container's
// menu bar.
class AFX_CORE_API COleIPFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(COleIPFrameWnd)
public:
    COleIPFrameWnd();
    virtual ~COleIPFrameWnd();

    // Creates the frame's control bars in the container's frame (pWndFrame)
    // and document window (pWndDoc, NULL when the container has none).
    virtual BOOL OnCreateControlBars(CFrameWnd* pWndFrame, CFrameWnd* pWndDoc);
    // The popups merged into the container's menu (the template's in-place
    // menu by default).
    virtual HMENU GetInPlaceMenu();
    // Places the frame at lpPosRect, clipped to lpClipRect (container
    // coordinates).
    virtual void RepositionFrame(LPCRECT lpPosRect, LPCRECT lpClipRect);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_BORDER | WS_CLIPSIBLINGS,
                           CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL);

    // The container's frame and document window as framework frames
    // (wrappers that do not subclass the container's windows).
    CFrameWnd* m_pMainFrame;
    CFrameWnd* m_pDocFrame;
    LPOLEINPLACEFRAME m_lpFrame;
    LPOLEINPLACEUIWINDOW m_lpDocFrame;
    OLEINPLACEFRAMEINFO m_frameInfo;
    HMENU m_hSharedMenu;
    HOLEMENU m_hOleMenu;
    OLEMENUGROUPWIDTHS m_menuWidths;
    CRect m_rectPos;
    CRect m_rectClip;
    COleServerDoc* m_pServerDoc;
    BOOL m_bUIActive;

    // Menus: merge the in-place menu into the container's, take it out again.
    BOOL BuildSharedMenu();
    void DestroySharedMenu();
    // Control bars: created in the container's frame, laid out in the
    // border space it grants; destroyed with the user interface.
    BOOL CreateContainerFrames();
    void DestroyContainerFrames();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// The in-place frame of an active-document server.
class AFX_CORE_API COleDocIPFrameWnd : public COleIPFrameWnd
{
    DECLARE_DYNCREATE(COleDocIPFrameWnd)
public:
    COleDocIPFrameWnd();
    virtual ~COleDocIPFrameWnd();
};

// The hatched border around an object active in place; dragging its handles
// resizes the object (the container is asked through OnPosRectChange).
class AFX_CORE_API COleResizeBar : public CControlBar
{
    DECLARE_DYNAMIC(COleResizeBar)
public:
    COleResizeBar();
    virtual ~COleResizeBar();
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                UINT nID = AFX_IDW_RESIZE_BAR);
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    static const int s_nHatch = 4;   // width of the hatched border in pixels
protected:
    afx_msg void OnPaint();
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Data transfer and drag and drop

// Data offered to the clipboard or to a drop target: formats cached with
// their data, in the order offered.
class AFX_CORE_API COleDataSource : public CCmdTarget
{
    DECLARE_DYNAMIC(COleDataSource)
public:
    COleDataSource();
    virtual ~COleDataSource();

    // hGlobal becomes the source's (freed with it).
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = NULL);
    // Any medium; the source releases it.
    void CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = NULL);
    void Empty();
    // Puts the source on the clipboard (the clipboard holds a reference).
    void SetClipboard();
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE);
    int GetFormatCount() const;

protected:
    struct CacheEntry;
    CPtrList m_entries;
    CacheEntry* Find(LPFORMATETC lpFormatEtc) const;

    BEGIN_INTERFACE_PART(DataObject, IDataObject)
        STDMETHOD(GetData)(LPFORMATETC pformatetcIn, LPSTGMEDIUM pmedium);
        STDMETHOD(GetDataHere)(LPFORMATETC pformatetc, LPSTGMEDIUM pmedium);
        STDMETHOD(QueryGetData)(LPFORMATETC pformatetc);
        STDMETHOD(GetCanonicalFormatEtc)(LPFORMATETC pformatectIn, LPFORMATETC pformatetcOut);
        STDMETHOD(SetData)(LPFORMATETC pformatetc, LPSTGMEDIUM pmedium, BOOL fRelease);
        STDMETHOD(EnumFormatEtc)(DWORD dwDirection, LPENUMFORMATETC* ppenumFormatEtc);
        STDMETHOD(DAdvise)(LPFORMATETC pformatetc, DWORD advf, LPADVISESINK pAdvSink,
                           LPDWORD pdwConnection);
        STDMETHOD(DUnadvise)(DWORD dwConnection);
        STDMETHOD(EnumDAdvise)(LPENUMSTATDATA* ppenumAdvise);
    END_INTERFACE_PART(DataObject)

    BEGIN_INTERFACE_PART(DropSource, IDropSource)
        STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState);
        STDMETHOD(GiveFeedback)(DWORD dwEffect);
    END_INTERFACE_PART(DropSource)

    DECLARE_INTERFACE_MAP()
};

// The data of a drop or of the clipboard, as a drop target sees it.
class AFX_CORE_API COleDataObject
{
public:
    COleDataObject();
    ~COleDataObject();
    void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
    LPDATAOBJECT Detach();
    void Release();
    BOOL AttachClipboard();
    BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);
    // A copy the caller frees (GlobalFree); NULL when the format is absent.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);
    BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = NULL);
    LPDATAOBJECT m_lpDataObject;
    BOOL m_bAutoRelease;
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;
};

// A window's drop target: Register makes the window one; the virtual
// handlers say what a drop would do and take it.
class AFX_CORE_API COleDropTarget : public CCmdTarget
{
    DECLARE_DYNAMIC(COleDropTarget)
public:
    COleDropTarget();
    virtual ~COleDropTarget();

    BOOL Register(CWnd* pWnd);
    virtual void Revoke();
    CWnd* GetWindow() const { return m_pWnd; }

    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                   CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                  CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect,
                        CPoint point);

protected:
    CWnd* m_pWnd;
    COleDataObject m_dataObject;   // the data of the drag in progress
    HWND m_hWnd;

    BEGIN_INTERFACE_PART(DropTarget, IDropTarget)
        STDMETHOD(DragEnter)(LPDATAOBJECT pDataObj, DWORD grfKeyState, POINTL pt,
                             LPDWORD pdwEffect);
        STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, LPDWORD pdwEffect);
        STDMETHOD(DragLeave)();
        STDMETHOD(Drop)(LPDATAOBJECT pDataObj, DWORD grfKeyState, POINTL pt,
                        LPDWORD pdwEffect);
    END_INTERFACE_PART(DropTarget)

    DECLARE_INTERFACE_MAP()
};

#endif // QUIRE_AFXOLE_H
