// A small OLE container on plain OLE calls, to check servers from the
// outside: it embeds an object of a registered class in a compound file,
// saves and reloads it, draws it through its cached presentation, activates
// it in place (or as an active document) in a frame window of its own,
// links to a file, finds running documents in the running-object table and
// calls automation members by name.  Nothing here uses the framework layer.
#ifndef QUIRE_OLECONTAINER_H
#define QUIRE_OLECONTAINER_H

#include <windows.h>
#include <ole2.h>
#include <docobj.h>

#include <string>
#include <vector>

namespace olecontainer {

// What the servers told the container, in order ("OnUIActivate", ...).
typedef std::vector<std::string> EventLog;

class Frame;
class Site;

// The container's window and its in-place frame: a top-level window with a
// File and a Window menu, holding one document window where the object
// sits.  It records the menus and border space the object asks for.
class Frame : public IOleInPlaceFrame
{
public:
    Frame();
    virtual ~Frame();
    BOOL Create(BOOL bVisible = FALSE);

    HWND m_hWnd;          // the frame
    HWND m_hWndDoc;       // the document window (the object's parent)
    HMENU m_hMenu;        // the container's own menu bar
    HMENU m_hMenuFile;    // its File popup
    HMENU m_hMenuWindow;  // its Window popup
    HMENU m_hMenuShared;  // the merged menu the object set (NULL: ours)
    HOLEMENU m_hOleMenu;
    HWND m_hWndActiveObject;
    IOleInPlaceActiveObject* m_pActiveObject;
    Site* m_pSite;           // the site of the object active here
    BORDERWIDTHS m_border;   // the space the object took around the document
    BOOL m_bBorderSet;
    std::string m_strStatus;
    EventLog* m_pLog;

    // The merged menu bar's popup titles ("&File", ...), empty without one.
    std::vector<std::string> MenuTitles() const;
    // The object's windows that now sit directly in the frame (its toolbar).
    std::vector<HWND> ForeignChildren() const;

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // IOleWindow
    STDMETHOD(GetWindow)(HWND* phwnd) override;
    STDMETHOD(ContextSensitiveHelp)(BOOL) override { return S_OK; }
    // IOleInPlaceUIWindow
    STDMETHOD(GetBorder)(LPRECT lprectBorder) override;
    STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS pborderwidths) override;
    STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS pborderwidths) override;
    STDMETHOD(SetActiveObject)(IOleInPlaceActiveObject* pActiveObject,
                               LPCOLESTR pszObjName) override;
    // IOleInPlaceFrame
    STDMETHOD(InsertMenus)(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths) override;
    STDMETHOD(SetMenu)(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) override;
    STDMETHOD(RemoveMenus)(HMENU hmenuShared) override;
    STDMETHOD(SetStatusText)(LPCOLESTR pszStatusText) override;
    STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }
    STDMETHOD(TranslateAccelerator)(LPMSG, WORD) override { return S_FALSE; }

private:
    LONG m_nRef;
    void Log(const char* psz) { if (m_pLog != NULL) m_pLog->push_back(psz); }
};

// The site of one embedded or linked object.
class Site : public IOleClientSite, public IAdviseSink, public IOleInPlaceSite,
             public IOleDocumentSite
{
public:
    explicit Site(Frame* pFrame);
    virtual ~Site();

    Frame* m_pFrame;
    IStorage* m_pStorage;      // the object's storage (not owned)
    IOleObject* m_pObject;     // the object (not owned)
    IOleInPlaceObject* m_pInPlaceObject;   // while in place
    IOleDocumentView* m_pView; // while active as a document
    RECT m_rcPos;              // where the object sits in the document window
    BOOL m_bDocObjectSite;     // answer IOleDocumentSite (active documents)
    BOOL m_bInPlace;
    BOOL m_bUIActive;
    int m_nViewChanges;
    int m_nDataChanges;
    EventLog m_log;

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // IOleClientSite
    STDMETHOD(SaveObject)() override;
    STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker**) override;
    STDMETHOD(GetContainer)(IOleContainer** ppContainer) override;
    STDMETHOD(ShowObject)() override;
    STDMETHOD(OnShowWindow)(BOOL fShow) override;
    STDMETHOD(RequestNewObjectLayout)() override { return E_NOTIMPL; }
    // IAdviseSink
    STDMETHOD_(void, OnDataChange)(FORMATETC*, STGMEDIUM*) override;
    STDMETHOD_(void, OnViewChange)(DWORD, LONG) override;
    STDMETHOD_(void, OnRename)(IMoniker*) override;
    STDMETHOD_(void, OnSave)() override;
    STDMETHOD_(void, OnClose)() override;
    // IOleWindow (through IOleInPlaceSite)
    STDMETHOD(GetWindow)(HWND* phwnd) override;
    STDMETHOD(ContextSensitiveHelp)(BOOL) override { return S_OK; }
    // IOleInPlaceSite
    STDMETHOD(CanInPlaceActivate)() override;
    STDMETHOD(OnInPlaceActivate)() override;
    STDMETHOD(OnUIActivate)() override;
    STDMETHOD(GetWindowContext)(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                LPRECT lprcPosRect, LPRECT lprcClipRect,
                                LPOLEINPLACEFRAMEINFO lpFrameInfo) override;
    STDMETHOD(Scroll)(SIZE) override { return S_OK; }
    STDMETHOD(OnUIDeactivate)(BOOL fUndoable) override;
    STDMETHOD(OnInPlaceDeactivate)() override;
    STDMETHOD(DiscardUndoState)() override { return S_OK; }
    STDMETHOD(DeactivateAndUndo)() override;
    STDMETHOD(OnPosRectChange)(LPCRECT lprcPosRect) override;
    // IOleDocumentSite
    STDMETHOD(ActivateMe)(IOleDocumentView* pViewToActivate) override;

private:
    LONG m_nRef;
    void Log(const char* psz) { m_log.push_back(psz); }
};

// A new object of class clsid in a new compound file at path (its storage
// "Object"), with a cached drawing: *ppStorage is the file's root, *ppObject
// the object, running and attached to pSite.
HRESULT InsertObject(REFCLSID clsid, LPCWSTR pszPath, Site* pSite, IStorage** ppStorage,
                     IOleObject** ppObject);
// Saves the object into its storage and commits the file.
HRESULT SaveObject(IOleObject* pObject, IStorage* pRoot, IStorage* pObjectStorage);
// Closes the object (saving it when it changed) and lets go of it.
void CloseObject(IOleObject*& pObject, DWORD dwSaveOption = OLECLOSE_NOSAVE);
// The object stored in the compound file at path, loaded (not running).
HRESULT LoadObject(LPCWSTR pszPath, Site* pSite, IStorage** ppStorage, IOleObject** ppObject);
// Draws the object (from its cache when it is not running, from its
// metafile picture when it has no cache) into a 24-bit
// bitmap of cx x cy pixels on a white ground; the bitmap's rows are
// returned top-down, 4 bytes per pixel (0x00RRGGBB).
HRESULT DrawObject(IOleObject* pObject, int cx, int cy, std::vector<DWORD>* pPixels);
// The object's cached presentation as an enhanced metafile's header (from
// the handler's IDataObject: CF_ENHMETAFILE or a metafile picture).
HRESULT GetCachedMetafile(IOleObject* pObject, SIZEL* pszHimetric, UINT* pnRecords);

// In-place activation with the given verb (OLEIVERB_INPLACEACTIVATE,
// OLEIVERB_UIACTIVATE, OLEIVERB_SHOW, OLEIVERB_PRIMARY), in the site's frame.
HRESULT Activate(IOleObject* pObject, Site* pSite, LONG iVerb);
// Leaves in-place activation (UI first).
HRESULT Deactivate(Site* pSite);

// A link to the file at path, attached to pSite and drawn into pStorage.
// Where the platform has no link objects, the file's moniker is bound
// instead: the running document found through the running-object table,
// else the server started on the file; *pbBound tells which it was.
HRESULT LinkToFile(LPCWSTR pszPath, Site* pSite, IStorage* pStorage, IOleObject** ppObject,
                   BOOL* pbBound = NULL);
// The running object registered for the file at path (S_FALSE: none).
HRESULT FindRunning(LPCWSTR pszPath, IUnknown** ppUnk);

// Arguments for CallByName: a 32-bit number, a new BSTR (the caller clears).
VARIANT Long(long n);
VARIANT Text(LPCWSTR psz);

// Calls member name of pDisp with the arguments in order (first first);
// wFlags DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT.
HRESULT CallByName(IDispatch* pDisp, LPCWSTR pszName, WORD wFlags,
                   const std::vector<VARIANT>& args, VARIANT* pResult,
                   EXCEPINFO* pExcepInfo = NULL, UINT* puArgErr = NULL);

// Delivers the messages waiting for this thread (and those that arrive
// within ms milliseconds).
void PumpMessages(DWORD ms = 0);

} // namespace olecontainer

#endif // QUIRE_OLECONTAINER_H
