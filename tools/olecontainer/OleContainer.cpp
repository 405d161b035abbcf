// The test container: plain OLE calls only (see OleContainer.h).
#include "OleContainer.h"

#include <string.h>

namespace olecontainer {

namespace {

const char kFrameClass[] = "QuireTestContainerFrame";
const char kDocClass[] = "QuireTestContainerDoc";
const UINT ID_FILE_EXIT = 100;
const UINT ID_WINDOW_TILE = 200;
// Shared request for a whole-content picture (lindex -1) as a METAFILEPICT in global memory.
// OleCreate and OleCreateLinkToFile take a non-const FORMATETC pointer, so users copy it into a
// local first.
const FORMATETC kMetafileFormat = { CF_METAFILEPICT, NULL, DVASPECT_CONTENT, -1, TYMED_MFPICT };

// Lays out the frame. The Frame pointer sits in GWLP_USERDATA and is NULL until Create stores it,
// so WM_SIZE messages sent while the window is being created fall through to DefWindowProc.
LRESULT CALLBACK FrameProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Frame* pFrame = (Frame*)::GetWindowLongPtrA(hWnd, GWLP_USERDATA);
    if (msg == WM_SIZE && pFrame != NULL && pFrame->m_hWndDoc != NULL)
    {
        // The document fills what the object's border space leaves.
        RECT rc;
        ::GetClientRect(hWnd, &rc);
        // m_border holds widths per side, not a rectangle. With a 600 by 400 client area and a top
        // border of 30, the document goes to y = 30 with height 370.
        rc.left += pFrame->m_border.left;
        rc.top += pFrame->m_border.top;
        rc.right -= pFrame->m_border.right;
        rc.bottom -= pFrame->m_border.bottom;
        ::MoveWindow(pFrame->m_hWndDoc, rc.left, rc.top, rc.right - rc.left,
                     rc.bottom - rc.top, TRUE);
        return 0;
    }
    return ::DefWindowProcA(hWnd, msg, wParam, lParam);
}

// Registers both window classes once per process. The static flag lets every Frame::Create call
// this freely; it has no locking, so calls are expected from one thread.
void RegisterClasses()
{
    static BOOL s_bDone = FALSE;
    if (s_bDone)
        return;
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = ::GetModuleHandleA(NULL);
    wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
    // Windows takes a system colour as a class brush only as its index plus one, so that index 0
    // is not mistaken for a NULL brush.
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = kFrameClass;
    ::RegisterClassA(&wc);
    // The second class reuses wc, so instance and cursor carry over and only the differing fields
    // change. The document window needs no state of its own, hence the plain DefWindowProcA.
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kDocClass;
    ::RegisterClassA(&wc);
    s_bDone = TRUE;
}

// The object saved into its storage (OleSave, then SaveCompleted).
HRESULT SaveToStorage(IOleObject* pObject, IStorage* pStorage)
{
    IPersistStorage* pPS = NULL;
    HRESULT hr = pObject->QueryInterface(IID_IPersistStorage, (void**)&pPS);
    if (FAILED(hr))
        return hr;
    // TRUE means the storage is the one the object was created in or loaded from.
    // SaveCompleted(NULL) must follow, since OleSave leaves the object in its no-scribble state;
    // NULL tells it to go on using the storage it already has.
    hr = OleSave(pPS, pStorage, TRUE);
    pPS->SaveCompleted(NULL);
    pPS->Release();
    return hr;
}

// The site keeps the object's storage (its own reference) and the object.
void AttachToSite(Site* pSite, IStorage* pStorage, IOleObject* pObject)
{
    if (pSite->m_pStorage != NULL)
        pSite->m_pStorage->Release();
    pSite->m_pStorage = pStorage;
    pSite->m_pObject = pObject;
}

std::string MenuText(HMENU hMenu, UINT nPos)
{
    char sz[128];
    // At most 127 characters fit beside the terminating null. A return of 0 covers both failure
    // and an item without text, and gives an empty string.
    int n = ::GetMenuStringA(hMenu, nPos, sz, sizeof(sz), MF_BYPOSITION);
    return std::string(sz, n > 0 ? (size_t)n : 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Frame

Frame::Frame()
    : m_hWnd(NULL), m_hWndDoc(NULL), m_hMenu(NULL), m_hMenuFile(NULL), m_hMenuWindow(NULL),
      m_hMenuShared(NULL), m_hOleMenu(NULL), m_hWndActiveObject(NULL), m_pActiveObject(NULL),
      m_pSite(NULL), m_bBorderSet(FALSE), m_pLog(NULL), m_nRef(1)
{
    memset(&m_border, 0, sizeof(m_border));
}

Frame::~Frame()
{
    if (m_pActiveObject != NULL)
        m_pActiveObject->Release();
    // DestroyWindow also destroys the menu attached to the window. Detaching it first leaves
    // m_hMenu to be destroyed exactly once below, and that call takes the File and Window popups
    // with it.
    if (m_hWnd != NULL && ::IsWindow(m_hWnd))
    {
        ::SetMenu(m_hWnd, NULL);
        ::DestroyWindow(m_hWnd);
    }
    if (m_hMenu != NULL)
        ::DestroyMenu(m_hMenu);
}

// Builds the menu bar, the frame window and the document child. On FALSE the handles made so far
// stay in the members, and the destructor frees them.
BOOL Frame::Create(BOOL bVisible)
{
    RegisterClasses();
    m_hMenu = ::CreateMenu();
    m_hMenuFile = ::CreatePopupMenu();
    m_hMenuWindow = ::CreatePopupMenu();
    ::AppendMenuA(m_hMenuFile, MF_STRING, ID_FILE_EXIT, "E&xit");
    ::AppendMenuA(m_hMenuWindow, MF_STRING, ID_WINDOW_TILE, "&Tile");
    ::AppendMenuA(m_hMenu, MF_POPUP, (UINT_PTR)m_hMenuFile, "&File");
    ::AppendMenuA(m_hMenu, MF_POPUP, (UINT_PTR)m_hMenuWindow, "&Window");
    m_hWnd = ::CreateWindowExA(0, kFrameClass, "Quire test container",
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | (bVisible ? WS_VISIBLE : 0),
                               0, 0, 640, 480, NULL, m_hMenu, ::GetModuleHandleA(NULL), NULL);
    if (m_hWnd == NULL)
        return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, (LONG_PTR)this);
    m_hWndDoc = ::CreateWindowExA(WS_EX_CLIENTEDGE, kDocClass, "",
                                  WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 100,
                                  m_hWnd, NULL, ::GetModuleHandleA(NULL), NULL);
    if (m_hWndDoc == NULL)
        return FALSE;
    // The frame's first WM_SIZE came before GWLP_USERDATA and m_hWndDoc were set, so the document
    // still has its placeholder size of 100 by 100. Sending WM_SIZE by hand makes FrameProc lay it
    // out.
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    ::SendMessageA(m_hWnd, WM_SIZE, 0, MAKELPARAM(rc.right, rc.bottom));
    return TRUE;
}

// Reads the bar attached to the window at this moment: the shared menu while an object has one set
// through SetMenu, otherwise the frame's own File and Window.
std::vector<std::string> Frame::MenuTitles() const
{
    std::vector<std::string> titles;
    HMENU hMenu = ::GetMenu(m_hWnd);
    int n = hMenu != NULL ? ::GetMenuItemCount(hMenu) : 0;
    for (int i = 0; i < n; ++i)
        titles.push_back(MenuText(hMenu, (UINT)i));
    return titles;
}

// Lists direct children of the frame other than the document window, in z-order from the top, such
// as toolbars an object has parented here. Windows an object creates inside the document window do
// not appear.
std::vector<HWND> Frame::ForeignChildren() const
{
    std::vector<HWND> result;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != NULL; h = ::GetWindow(h, GW_HWNDNEXT))
        if (h != m_hWndDoc)
            result.push_back(h);
    return result;
}

STDMETHODIMP Frame::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleWindow)
        || IsEqualIID(riid, IID_IOleInPlaceUIWindow) || IsEqualIID(riid, IID_IOleInPlaceFrame))
    {
        *ppv = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) Frame::AddRef() { return (ULONG)::InterlockedIncrement(&m_nRef); }
// The frame lives on the caller's stack or in a test fixture: the count only
// tells whether objects still hold it.
STDMETHODIMP_(ULONG) Frame::Release() { return (ULONG)::InterlockedDecrement(&m_nRef); }

STDMETHODIMP Frame::GetWindow(HWND* phwnd)
{
    if (phwnd == NULL)
        return E_POINTER;
    *phwnd = m_hWnd;
    return S_OK;
}

// Offers the entire client area, without deducting m_border, so an object negotiates from the full
// space each time.
STDMETHODIMP Frame::GetBorder(LPRECT lprectBorder)
{
    if (lprectBorder == NULL)
        return E_POINTER;
    ::GetClientRect(m_hWnd, lprectBorder);
    return S_OK;
}

STDMETHODIMP Frame::RequestBorderSpace(LPCBORDERWIDTHS)
{
    return S_OK;
}

// Stores the widths and sends WM_SIZE, so the document window has its new size before this
// returns. NULL gives all the space back by zeroing m_border, but leaves m_bBorderSet as it was,
// so the flag tells that widths were set at some time.
STDMETHODIMP Frame::SetBorderSpace(LPCBORDERWIDTHS pborderwidths)
{
    Log(pborderwidths != NULL ? "SetBorderSpace" : "SetBorderSpace(NULL)");
    if (pborderwidths != NULL)
    {
        m_border = *pborderwidths;
        m_bBorderSet = TRUE;
    }
    else
        memset(&m_border, 0, sizeof(m_border));
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    ::SendMessageA(m_hWnd, WM_SIZE, 0, MAKELPARAM(rc.right, rc.bottom));
    return S_OK;
}

STDMETHODIMP Frame::SetActiveObject(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR)
{
    Log(pActiveObject != NULL ? "SetActiveObject" : "SetActiveObject(NULL)");
    // The new object gains its reference before the old one loses its own, so passing the object
    // already held cannot drop its count to zero in between.
    if (pActiveObject != NULL)
        pActiveObject->AddRef();
    if (m_pActiveObject != NULL)
        m_pActiveObject->Release();
    m_pActiveObject = pActiveObject;
    // The object's in-place side, when the object itself would not answer it
    // (a handler that does not pass the question on).
    if (pActiveObject != NULL && m_pSite != NULL && m_pSite->m_pInPlaceObject == NULL)
        pActiveObject->QueryInterface(IID_IOleInPlaceObject, (void**)&m_pSite->m_pInPlaceObject);
    return S_OK;
}

STDMETHODIMP Frame::InsertMenus(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths)
{
    Log("InsertMenus");
    if (hmenuShared == NULL || lpMenuWidths == NULL)
        return E_INVALIDARG;
    // Our groups: File (0) first, Window (4) after the object's Edit and
    // Object groups; nothing in the container group (2).
    if (!::InsertMenuA(hmenuShared, 0, MF_BYPOSITION | MF_POPUP, (UINT_PTR)m_hMenuFile, "&File"))
        return E_FAIL;
    // n already counts the File popup just inserted, so on an empty shared menu Window lands at
    // position 1. The widths reported below then tell the object where its own groups go between
    // the two.
    int n = ::GetMenuItemCount(hmenuShared);
    if (!::InsertMenuA(hmenuShared, (UINT)n, MF_BYPOSITION | MF_POPUP, (UINT_PTR)m_hMenuWindow,
                       "&Window"))
        return E_FAIL;
    lpMenuWidths->width[0] = 1;
    lpMenuWidths->width[2] = 0;
    lpMenuWidths->width[4] = 1;
    return S_OK;
}

// Switches the menu bar. The descriptor passed to OleSetMenuDescriptor makes OLE route commands
// from the object's groups to hwndActiveObject and the rest to the frame. The shared handles are
// only remembered here, never destroyed.
STDMETHODIMP Frame::SetMenu(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject)
{
    Log(hmenuShared != NULL ? "SetMenu" : "SetMenu(NULL)");
    if (hmenuShared == NULL)
    {
        ::SetMenu(m_hWnd, m_hMenu);
        OleSetMenuDescriptor(NULL, m_hWnd, NULL, NULL, NULL);
        m_hMenuShared = NULL;
        m_hOleMenu = NULL;
        m_hWndActiveObject = NULL;
        return S_OK;
    }
    if (!::SetMenu(m_hWnd, hmenuShared))
        return E_FAIL;
    m_hMenuShared = hmenuShared;
    m_hOleMenu = holemenu;
    m_hWndActiveObject = hwndActiveObject;
    return OleSetMenuDescriptor(holemenu, m_hWnd, hwndActiveObject, NULL, NULL);
}

// The two popups also belong to the frame's own bar. They must leave the shared menu before the
// object destroys it, because DestroyMenu destroys submenus too.
STDMETHODIMP Frame::RemoveMenus(HMENU hmenuShared)
{
    Log("RemoveMenus");
    if (hmenuShared == NULL)
        return E_INVALIDARG;
    // Take our popups out again without destroying them.
    for (int i = ::GetMenuItemCount(hmenuShared) - 1; i >= 0; --i)
    {
        HMENU hSub = ::GetSubMenu(hmenuShared, i);
        if (hSub == m_hMenuFile || hSub == m_hMenuWindow)
            ::RemoveMenu(hmenuShared, (UINT)i, MF_BYPOSITION);
    }
    return S_OK;
}

STDMETHODIMP Frame::SetStatusText(LPCOLESTR pszStatusText)
{
    char sz[256] = "";
    if (pszStatusText != NULL)
        ::WideCharToMultiByte(CP_ACP, 0, pszStatusText, -1, sz, sizeof(sz), NULL, NULL);
    m_strStatus = sz;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Site

Site::Site(Frame* pFrame)
    : m_pFrame(pFrame), m_pStorage(NULL), m_pObject(NULL), m_pInPlaceObject(NULL), m_pView(NULL),
      m_bDocObjectSite(FALSE), m_bInPlace(FALSE), m_bUIActive(FALSE), m_nViewChanges(0),
      m_nDataChanges(0), m_nRef(1)
{
    // The default in-place position, 300 wide and 200 high, in client coordinates of the document
    // window.
    SetRect(&m_rcPos, 10, 10, 310, 210);
    if (m_pFrame != NULL)
    {
        m_pFrame->m_pLog = &m_log;
        m_pFrame->m_pSite = this;
    }
}

Site::~Site()
{
    if (m_pView != NULL)
        m_pView->Release();
    if (m_pInPlaceObject != NULL)
        m_pInPlaceObject->Release();
    if (m_pStorage != NULL)
        m_pStorage->Release();
    // Unhooks the frame only if it still points here. When a newer Site has taken the frame over,
    // its pointers must survive the destruction of this one.
    if (m_pFrame != NULL && m_pFrame->m_pLog == &m_log)
        m_pFrame->m_pLog = NULL;
    if (m_pFrame != NULL && m_pFrame->m_pSite == this)
        m_pFrame->m_pSite = NULL;
}

STDMETHODIMP Site::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    *ppv = NULL;
    // The site has several COM bases, so each interface needs its own cast. IUnknown always goes
    // through IOleClientSite, since COM compares that pointer to tell whether two interfaces
    // belong to one object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
        *ppv = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(riid, IID_IAdviseSink))
        *ppv = static_cast<IAdviseSink*>(this);
    else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite))
        *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (IsEqualIID(riid, IID_IOleDocumentSite) && m_bDocObjectSite)
        *ppv = static_cast<IOleDocumentSite*>(this);
    if (*ppv == NULL)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) Site::AddRef() { return (ULONG)::InterlockedIncrement(&m_nRef); }
// Never deletes, even at zero: as with Frame, the lifetime belongs to whoever declared the site,
// and the count only shows what is still held.
STDMETHODIMP_(ULONG) Site::Release() { return (ULONG)::InterlockedDecrement(&m_nRef); }

// Called by the object to have itself saved. It needs both pointers that AttachToSite sets and
// fails without them. Only the object's substorage is written; committing the root is left to the
// free SaveObject.
STDMETHODIMP Site::SaveObject()
{
    Log("SaveObject");
    if (m_pObject == NULL || m_pStorage == NULL)
        return E_FAIL;
    return SaveToStorage(m_pObject, m_pStorage);
}

STDMETHODIMP Site::GetMoniker(DWORD, DWORD, IMoniker** ppmk)
{
    if (ppmk != NULL)
        *ppmk = NULL;
    return E_NOTIMPL;
}

STDMETHODIMP Site::GetContainer(IOleContainer** ppContainer)
{
    if (ppContainer != NULL)
        *ppContainer = NULL;
    return E_NOINTERFACE;
}

STDMETHODIMP Site::ShowObject()
{
    Log("ShowObject");
    return S_OK;
}

STDMETHODIMP Site::OnShowWindow(BOOL fShow)
{
    Log(fShow ? "OnShowWindow(TRUE)" : "OnShowWindow(FALSE)");
    return S_OK;
}

// Data and view changes are counted rather than logged, because their number depends on how often
// the object draws.
STDMETHODIMP_(void) Site::OnDataChange(FORMATETC*, STGMEDIUM*) { ++m_nDataChanges; }
STDMETHODIMP_(void) Site::OnViewChange(DWORD, LONG) { ++m_nViewChanges; }
STDMETHODIMP_(void) Site::OnRename(IMoniker*) { Log("OnRename"); }
STDMETHODIMP_(void) Site::OnSave() { Log("OnSave"); }
STDMETHODIMP_(void) Site::OnClose() { Log("OnClose"); }

// In-place objects get the document window as parent, not the frame window, so m_rcPos and the
// clip rectangle are in its client coordinates.
STDMETHODIMP Site::GetWindow(HWND* phwnd)
{
    if (phwnd == NULL)
        return E_POINTER;
    *phwnd = m_pFrame != NULL ? m_pFrame->m_hWndDoc : NULL;
    return *phwnd != NULL ? S_OK : E_FAIL;
}

STDMETHODIMP Site::CanInPlaceActivate()
{
    return m_pFrame != NULL ? S_OK : S_FALSE;
}

STDMETHODIMP Site::OnInPlaceActivate()
{
    Log("OnInPlaceActivate");
    m_bInPlace = TRUE;
    // The reference taken here lasts until OnInPlaceDeactivate. If the query fails,
    // Frame::SetActiveObject tries again from the active object's side.
    if (m_pObject != NULL && m_pInPlaceObject == NULL)
        m_pObject->QueryInterface(IID_IOleInPlaceObject, (void**)&m_pInPlaceObject);
    return S_OK;
}

STDMETHODIMP Site::OnUIActivate()
{
    Log("OnUIActivate");
    m_bUIActive = TRUE;
    return S_OK;
}

STDMETHODIMP Site::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                    LPRECT lprcPosRect, LPRECT lprcClipRect,
                                    LPOLEINPLACEFRAMEINFO lpFrameInfo)
{
    if (ppFrame == NULL || ppDoc == NULL || lprcPosRect == NULL || lprcClipRect == NULL
        || lpFrameInfo == NULL)
        return E_POINTER;
    *ppFrame = m_pFrame;
    // The frame pointer is handed out with a reference that the object must release.
    // CanInPlaceActivate answers S_FALSE when there is no frame, so an object that asks first does
    // not get this far without one.
    m_pFrame->AddRef();
    *ppDoc = NULL;   // one document: the frame is also the document window
    *lprcPosRect = m_rcPos;
    ::GetClientRect(m_pFrame->m_hWndDoc, lprcClipRect);
    lpFrameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
    lpFrameInfo->fMDIApp = FALSE;
    lpFrameInfo->hwndFrame = m_pFrame->m_hWnd;
    lpFrameInfo->haccel = NULL;
    lpFrameInfo->cAccelEntries = 0;
    return S_OK;
}

STDMETHODIMP Site::OnUIDeactivate(BOOL)
{
    Log("OnUIDeactivate");
    m_bUIActive = FALSE;
    // Our own menus and the whole frame are ours again.
    m_pFrame->SetMenu(NULL, NULL, NULL);
    m_pFrame->SetBorderSpace(NULL);
    return S_OK;
}

STDMETHODIMP Site::OnInPlaceDeactivate()
{
    Log("OnInPlaceDeactivate");
    m_bInPlace = FALSE;
    // Drops the site's reference in the middle of the object's own InPlaceDeactivate call. A
    // caller that reached the object through m_pInPlaceObject needs a reference of its own, as
    // Deactivate takes.
    if (m_pInPlaceObject != NULL)
    {
        m_pInPlaceObject->Release();
        m_pInPlaceObject = NULL;
    }
    return S_OK;
}

STDMETHODIMP Site::DeactivateAndUndo()
{
    return m_pInPlaceObject != NULL ? m_pInPlaceObject->InPlaceDeactivate() : S_OK;
}

STDMETHODIMP Site::OnPosRectChange(LPCRECT lprcPosRect)
{
    if (lprcPosRect == NULL)
        return E_POINTER;
    // Accepts whatever position the object asks for. The object must not move itself until told
    // to, so SetObjectRects sends the rectangle back together with the current clip.
    m_rcPos = *lprcPosRect;
    if (m_pInPlaceObject != NULL)
    {
        RECT rcClip;
        ::GetClientRect(m_pFrame->m_hWndDoc, &rcClip);
        m_pInPlaceObject->SetObjectRects(&m_rcPos, &rcClip);
    }
    return S_OK;
}

// Activates a document object in the view it passes, or in one created from m_pObject when it
// passes NULL. Either way pView holds one reference from here on, which ends up in m_pView or is
// released on failure.
STDMETHODIMP Site::ActivateMe(IOleDocumentView* pViewToActivate)
{
    Log("ActivateMe");
    IOleDocumentView* pView = pViewToActivate;
    if (pView != NULL)
        pView->AddRef();
    else
    {
        IOleDocument* pDoc = NULL;
        if (m_pObject == NULL
            || FAILED(m_pObject->QueryInterface(IID_IOleDocument, (void**)&pDoc)))
            return E_FAIL;
        HRESULT hr = pDoc->CreateView(this, NULL, 0, &pView);
        pDoc->Release();
        if (FAILED(hr))
            return hr;
    }
    // The whole document window is the view's, once the view's tools
    // took their space around it.
    HRESULT hr = pView->SetInPlaceSite(this);
    if (SUCCEEDED(hr))
        hr = pView->UIActivate(TRUE);
    RECT rc;
    ::GetClientRect(m_pFrame->m_hWndDoc, &rc);
    if (SUCCEEDED(hr))
        hr = pView->SetRect(&rc);
    if (SUCCEEDED(hr))
        hr = pView->Show(TRUE);
    if (FAILED(hr))
    {
        pView->Release();
        return hr;
    }
    // The old view is replaced only after the new one is fully shown, so a failed activation
    // leaves m_pView untouched.
    if (m_pView != NULL)
        m_pView->Release();
    m_pView = pView;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Operations

HRESULT InsertObject(REFCLSID clsid, LPCWSTR pszPath, Site* pSite, IStorage** ppStorage,
                     IOleObject** ppObject)
{
    if (pSite == NULL || ppStorage == NULL || ppObject == NULL)
        return E_POINTER;
    *ppStorage = NULL;
    *ppObject = NULL;
    IStorage* pRoot = NULL;
    HRESULT hr = StgCreateDocfile(pszPath, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                  0, &pRoot);
    if (FAILED(hr))
        return hr;
    IStorage* pStg = NULL;
    hr = pRoot->CreateStorage(L"Object", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                              0, &pStg);
    if (FAILED(hr))
    {
        pRoot->Release();
        return hr;
    }
    // The drawing is cached as a metafile picture, named explicitly: this
    // platform's cache cannot keep a drawing whose format it was left to
    // choose (OLERENDER_DRAW) from a server in another process.
    IOleObject* pObject = NULL;
    FORMATETC fe = kMetafileFormat;
    hr = OleCreate(clsid, IID_IOleObject, OLERENDER_FORMAT, &fe, pSite, pStg, (void**)&pObject);
    if (FAILED(hr))
    {
        pStg->Release();
        pRoot->Release();
        return hr;
    }
    AttachToSite(pSite, pStg, pObject);
    // Marks the object as embedded, so that an in-process handler's hold on its server is weak and
    // does not keep the server running by itself.
    OleSetContainedObject(pObject, TRUE);
    pObject->SetHostNames(L"Quire test container", L"Object");
    // Two separate notifications: IOleObject::Advise brings OnRename, OnSave and OnClose, while
    // SetAdvise brings OnViewChange. The site holds no IViewObject pointer afterwards.
    DWORD dwConnection = 0;
    pObject->Advise(pSite, &dwConnection);
    IViewObject* pView = NULL;
    if (SUCCEEDED(pObject->QueryInterface(IID_IViewObject, (void**)&pView)))
    {
        pView->SetAdvise(DVASPECT_CONTENT, 0, pSite);
        pView->Release();
    }
    // Running, so that the cache takes the object's first drawing.
    hr = OleRun(pObject);
    if (SUCCEEDED(hr))
        pObject->Update();
    *ppStorage = pRoot;
    *ppObject = pObject;
    return S_OK;
}

HRESULT SaveObject(IOleObject* pObject, IStorage* pRoot, IStorage* pObjectStorage)
{
    if (pObject == NULL || pRoot == NULL || pObjectStorage == NULL)
        return E_POINTER;
    // The object's substorage is written first and the root committed second, so the commit covers
    // the new content. A failed save never reaches the commit.
    HRESULT hr = SaveToStorage(pObject, pObjectStorage);
    if (SUCCEEDED(hr))
        hr = pRoot->Commit(STGC_DEFAULT);
    return hr;
}

// Closes the object, with dwSaveOption deciding whether it saves through the site, so the client
// site must still be set during Close. Only then is it detached and released. The caller's
// variable becomes NULL, which makes a second call do nothing.
void CloseObject(IOleObject*& pObject, DWORD dwSaveOption)
{
    if (pObject == NULL)
        return;
    pObject->Close(dwSaveOption);
    pObject->SetClientSite(NULL);
    pObject->Release();
    pObject = NULL;
}

// The counterpart of InsertObject, with the same ownership of results. OleLoad leaves the object
// loaded but not running, and no advise connections are made here, so the site's change counters
// do not start by themselves.
HRESULT LoadObject(LPCWSTR pszPath, Site* pSite, IStorage** ppStorage, IOleObject** ppObject)
{
    if (pSite == NULL || ppStorage == NULL || ppObject == NULL)
        return E_POINTER;
    *ppStorage = NULL;
    *ppObject = NULL;
    IStorage* pRoot = NULL;
    HRESULT hr = StgOpenStorage(pszPath, NULL, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, NULL, 0,
                                &pRoot);
    if (FAILED(hr))
        return hr;
    IStorage* pStg = NULL;
    hr = pRoot->OpenStorage(L"Object", NULL, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, NULL, 0,
                            &pStg);
    if (FAILED(hr))
    {
        pRoot->Release();
        return hr;
    }
    IOleObject* pObject = NULL;
    hr = OleLoad(pStg, IID_IOleObject, pSite, (void**)&pObject);
    if (FAILED(hr))
    {
        pStg->Release();
        pRoot->Release();
        return hr;
    }
    AttachToSite(pSite, pStg, pObject);
    *ppStorage = pRoot;
    *ppObject = pObject;
    return S_OK;
}

HRESULT DrawObject(IOleObject* pObject, int cx, int cy, std::vector<DWORD>* pPixels)
{
    if (pObject == NULL || pPixels == NULL || cx <= 0 || cy <= 0)
        return E_INVALIDARG;
    BITMAPINFO bmi;
    memset(&bmi, 0, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = cx;
    // A negative height puts the first row at the top of the bitmap, so pixel (x, y) is element y
    // * cx + x. For cx = 4, pixel (1, 2) is element 9.
    bmi.bmiHeader.biHeight = -cy;   // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = NULL;
    HDC hdc = ::CreateCompatibleDC(NULL);
    HBITMAP hbm = ::CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pBits, NULL, 0);
    if (hdc == NULL || hbm == NULL)
    {
        if (hbm != NULL)
            ::DeleteObject(hbm);
        if (hdc != NULL)
            ::DeleteDC(hdc);
        return E_OUTOFMEMORY;
    }
    HGDIOBJ hOld = ::SelectObject(hdc, hbm);
    RECT rc = { 0, 0, cx, cy };
    ::FillRect(hdc, &rc, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    HRESULT hr = OleDraw(pObject, DVASPECT_CONTENT, hdc, &rc);
    if (FAILED(hr))
    {
        // No cache to draw from: the object's own metafile picture.
        IDataObject* pData = NULL;
        if (SUCCEEDED(pObject->QueryInterface(IID_IDataObject, (void**)&pData)))
        {
            FORMATETC fe = kMetafileFormat;
            STGMEDIUM stg;
            memset(&stg, 0, sizeof(stg));
            if (SUCCEEDED(pData->GetData(&fe, &stg)))
            {
                METAFILEPICT* pPict = (METAFILEPICT*)::GlobalLock(stg.hMetaFilePict);
                if (pPict != NULL)
                {
                    // The anisotropic mapping stretches the metafile's own window extent over cx
                    // by cy pixels. SaveDC and RestoreDC keep the mapping and any objects the
                    // records select from staying in the DC.
                    int nSaved = ::SaveDC(hdc);
                    ::SetMapMode(hdc, MM_ANISOTROPIC);
                    ::SetViewportOrgEx(hdc, 0, 0, NULL);
                    ::SetViewportExtEx(hdc, cx, cy, NULL);
                    hr = ::PlayMetaFile(hdc, pPict->hMF) ? S_OK : E_FAIL;
                    ::RestoreDC(hdc, nSaved);
                    ::GlobalUnlock(stg.hMetaFilePict);
                }
                ReleaseStgMedium(&stg);
            }
            pData->Release();
        }
    }
    ::GdiFlush();
    pPixels->assign((const DWORD*)pBits, (const DWORD*)pBits + (size_t)cx * (size_t)cy);
    // GDI leaves the top byte of each pixel undefined in effect, so clearing it lets results be
    // compared as plain 0x00RRGGBB values.
    for (DWORD& p : *pPixels)
        p &= 0x00FFFFFF;
    ::SelectObject(hdc, hOld);
    ::DeleteObject(hbm);
    ::DeleteDC(hdc);
    return hr;
}

// Asks for the classic metafile picture first and for an enhanced metafile only if that fails.
// Despite its name, pnRecords receives a size in bytes in both branches, not a number of records.
HRESULT GetCachedMetafile(IOleObject* pObject, SIZEL* pszHimetric, UINT* pnRecords)
{
    if (pObject == NULL || pszHimetric == NULL || pnRecords == NULL)
        return E_POINTER;
    IDataObject* pData = NULL;
    HRESULT hr = pObject->QueryInterface(IID_IDataObject, (void**)&pData);
    if (FAILED(hr))
        return hr;
    FORMATETC fe = { CF_METAFILEPICT, NULL, DVASPECT_CONTENT, -1, TYMED_MFPICT };
    STGMEDIUM stg;
    memset(&stg, 0, sizeof(stg));
    hr = pData->GetData(&fe, &stg);
    if (SUCCEEDED(hr))
    {
        METAFILEPICT* pPict = (METAFILEPICT*)::GlobalLock(stg.hMetaFilePict);
        if (pPict != NULL)
        {
            pszHimetric->cx = pPict->xExt;
            pszHimetric->cy = pPict->yExt;
            *pnRecords = ::GetMetaFileBitsEx(pPict->hMF, 0, NULL);
            ::GlobalUnlock(stg.hMetaFilePict);
        }
        else
            hr = E_FAIL;
        ReleaseStgMedium(&stg);
    }
    else
    {
        FORMATETC feEnh = { CF_ENHMETAFILE, NULL, DVASPECT_CONTENT, -1, TYMED_ENHMF };
        hr = pData->GetData(&feEnh, &stg);
        if (SUCCEEDED(hr))
        {
            ENHMETAHEADER emh;
            if (::GetEnhMetaFileHeader(stg.hEnhMetaFile, sizeof(emh), &emh) != 0)
            {
                // rclFrame is in hundredths of a millimetre, the same unit as HIMETRIC, so no
                // conversion is needed: a frame from 0 to 2540 is one inch wide.
                pszHimetric->cx = (emh.rclFrame.right - emh.rclFrame.left) / 1;
                pszHimetric->cy = (emh.rclFrame.bottom - emh.rclFrame.top) / 1;
                *pnRecords = emh.nBytes;
            }
            else
                hr = E_FAIL;
            ReleaseStgMedium(&stg);
        }
    }
    pData->Release();
    return hr;
}

HRESULT Activate(IOleObject* pObject, Site* pSite, LONG iVerb)
{
    if (pObject == NULL || pSite == NULL || pSite->m_pFrame == NULL)
        return E_POINTER;
    // Set before DoVerb because the object calls back into the site during the verb, and
    // OnInPlaceActivate, SaveObject and ActivateMe all work on m_pObject.
    pSite->m_pObject = pObject;
    HRESULT hr = pObject->DoVerb(iVerb, NULL, pSite, 0, pSite->m_pFrame->m_hWndDoc, &pSite->m_rcPos);
    PumpMessages();
    return hr;
}

HRESULT Deactivate(Site* pSite)
{
    if (pSite == NULL)
        return E_POINTER;
    HRESULT hr = S_OK;
    if (pSite->m_pView != NULL)
    {
        IOleDocumentView* pView = pSite->m_pView;
        // Clearing the member first means that callbacks made during the shutdown find no current
        // view. The local variable keeps the reference until the view is closed and detached from
        // its site.
        pSite->m_pView = NULL;
        pView->UIActivate(FALSE);
        pView->Show(FALSE);
        pView->CloseView(0);
        pView->SetInPlaceSite(NULL);
        pView->Release();
    }
    if (pSite->m_pInPlaceObject != NULL)
    {
        IOleInPlaceObject* pIP = pSite->m_pInPlaceObject;
        // InPlaceDeactivate calls back into Site::OnInPlaceDeactivate, which releases the site's
        // reference and clears the member. The extra reference keeps the object alive until the
        // call has returned.
        pIP->AddRef();
        pIP->UIDeactivate();
        hr = pIP->InPlaceDeactivate();
        pIP->Release();
    }
    PumpMessages();
    return hr;
}

// Makes a link object to the file or, failing that, binds straight to the file's object. pbBound
// tells the two apart: TRUE means ppObject is the bound object itself, not a link, and pStorage is
// not used for it.
HRESULT LinkToFile(LPCWSTR pszPath, Site* pSite, IStorage* pStorage, IOleObject** ppObject,
                   BOOL* pbBound)
{
    if (pSite == NULL || pStorage == NULL || ppObject == NULL)
        return E_POINTER;
    *ppObject = NULL;
    if (pbBound != NULL)
        *pbBound = FALSE;
    IOleObject* pObject = NULL;
    FORMATETC fe = kMetafileFormat;
    HRESULT hr = OleCreateLinkToFile(pszPath, IID_IOleObject, OLERENDER_FORMAT, &fe, pSite,
                                     pStorage, (void**)&pObject);
    if (FAILED(hr))
    {
        // What a link does when it connects: bind the file's moniker.
        IMoniker* pmk = NULL;
        hr = CreateFileMoniker(pszPath, &pmk);
        if (SUCCEEDED(hr))
        {
            hr = BindMoniker(pmk, 0, IID_IOleObject, (void**)&pObject);
            pmk->Release();
        }
        if (FAILED(hr))
            return hr;
        // OleCreateLinkToFile receives the site as an argument, but BindMoniker knows nothing of
        // it, so it is set by hand here.
        pObject->SetClientSite(pSite);
        if (pbBound != NULL)
            *pbBound = TRUE;
    }
    pSite->m_pObject = pObject;
    *ppObject = pObject;
    return S_OK;
}

// Looks the file up in the Running Object Table without starting a server. Returns S_OK with a
// reference the caller must release, or S_FALSE with *ppUnk NULL when the file is not running.
HRESULT FindRunning(LPCWSTR pszPath, IUnknown** ppUnk)
{
    if (ppUnk == NULL)
        return E_POINTER;
    *ppUnk = NULL;
    IMoniker* pmk = NULL;
    HRESULT hr = CreateFileMoniker(pszPath, &pmk);
    if (FAILED(hr))
        return hr;
    IRunningObjectTable* pROT = NULL;
    hr = GetRunningObjectTable(0, &pROT);
    if (SUCCEEDED(hr))
    {
        hr = pROT->IsRunning(pmk);
        if (hr == S_OK)
            hr = pROT->GetObject(pmk, ppUnk);
        else
            hr = S_FALSE;
        pROT->Release();
    }
    pmk->Release();
    return hr;
}

VARIANT Long(long n)
{
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = n;
    return v;
}

// The BSTR belongs to the returned VARIANT, and CallByName does not free its arguments, so the
// caller must clear it after use.
VARIANT Text(LPCWSTR psz)
{
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(psz);
    return v;
}

HRESULT CallByName(IDispatch* pDisp, LPCWSTR pszName, WORD wFlags,
                   const std::vector<VARIANT>& args, VARIANT* pResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr)
{
    if (pDisp == NULL || pszName == NULL)
        return E_POINTER;
    DISPID dispid = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(pszName);
    HRESULT hr = pDisp->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid);
    if (FAILED(hr))
        return hr;
    // Arguments travel last first.
    std::vector<VARIANT> rev(args.rbegin(), args.rend());
    DISPID dispidPut = DISPID_PROPERTYPUT;
    DISPPARAMS dp;
    dp.rgvarg = rev.empty() ? NULL : rev.data();
    dp.cArgs = (UINT)rev.size();
    // A property put must name its new value DISPID_PROPERTYPUT. That name applies to rgvarg[0],
    // so the value is the last element of args, after any indexes.
    BOOL bPut = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    dp.rgdispidNamedArgs = bPut ? &dispidPut : NULL;
    dp.cNamedArgs = bPut ? 1 : 0;
    // Initialises without clearing, so a result still held in *pResult from an earlier call must
    // be cleared by the caller first.
    if (pResult != NULL)
        VariantInit(pResult);
    return pDisp->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, wFlags, &dp, pResult,
                         pExcepInfo, puArgErr);
}

// Dispatches messages for about ms milliseconds, which cross-process OLE calls and window updates
// rely on. The queue is drained before the time is checked, so 0 still handles everything waiting.
void PumpMessages(DWORD ms)
{
    DWORD dwEnd = ::GetTickCount() + ms;
    for (;;)
    {
        MSG msg;
        while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // The signed difference survives the tick counter's wrap. With dwEnd wrapped to 0x10 and
        // the clock at 0xFFFFFFF8, it is -24, so the loop goes on, where a plain comparison would
        // stop early.
        if ((LONG)(::GetTickCount() - dwEnd) >= 0)
            break;
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
}

} // namespace olecontainer
