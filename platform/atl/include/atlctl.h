// ActiveX controls on the component layer: the control base (state of the
// embedding, activation, drawing, ambient properties, property
// notifications), the standard interfaces of a full control as templates
// over the control class, the property map that persistence walks, and
// connection points.
//
//     class ATL_NO_VTABLE CThing :
//         public CComObjectRootEx<CComSingleThreadModel>,
//         public CComCoClass<CThing, &CLSID_Thing>,
//         public CComControl<CThing>,
//         public IDispatchImpl<IThing, &IID_IThing, &LIBID_ThingLib>,
//         public IPersistStreamInitImpl<CThing>,
//         public IOleControlImpl<CThing>,
//         public IOleObjectImpl<CThing>,
//         public IOleInPlaceActiveObjectImpl<CThing>,
//         public IViewObjectExImpl<CThing>,
//         public IOleInPlaceObjectWindowlessImpl<CThing>,
//         public IConnectionPointContainerImpl<CThing>,
//         public IPersistStorageImpl<CThing>,
//         public ISpecifyPropertyPagesImpl<CThing>,
//         public IQuickActivateImpl<CThing>,
//         public IDataObjectImpl<CThing>,
//         public IProvideClassInfo2Impl<&CLSID_Thing, &DIID__IThingEvents, &LIBID_ThingLib>,
//         public IPropertyNotifySinkCP<CThing>,
//         public IConnectionPointImpl<CThing, &DIID__IThingEvents>
//     {
//         BEGIN_COM_MAP ... END_COM_MAP()            the interfaces above
//         BEGIN_PROP_MAP(CThing)
//             PROP_DATA_ENTRY("_cx", m_sizeExtent.cx, VT_UI4)
//             PROP_DATA_ENTRY("_cy", m_sizeExtent.cy, VT_UI4)
//         END_PROP_MAP()
//         BEGIN_CONNECTION_POINT_MAP(CThing)
//             CONNECTION_POINT_ENTRY(IID_IPropertyNotifySink)
//             CONNECTION_POINT_ENTRY(DIID__IThingEvents)
//         END_CONNECTION_POINT_MAP()
//         BEGIN_MSG_MAP(CThing)
//             CHAIN_MSG_MAP(CComControl<CThing>)
//             DEFAULT_REFLECTION_HANDLER()
//         END_MSG_MAP()
//         HRESULT OnDraw(ATL_DRAWINFO& di);
//     };
//
// A control is windowed when its host offers no windowless site or when it
// sets m_bWindowOnly in its constructor; its window is created on in-place
// activation and drawn through OnDraw with bounds in device units.
#ifndef QUIRE_ATLCTL_H
#define QUIRE_ATLCTL_H

#include "atlcom.h"
#include "atlwin.h"

#include <new>

// The layer's version, written at the head of every stream that a control
// saves its properties to.
#define _ATL_VER 0x0300

/////////////////////////////////////////////////////////////////////////////
// Drawing

struct ATL_DRAWINFO
{
    UINT cbSize;
    DWORD dwDrawAspect;
    LONG lindex;
    DVTARGETDEVICE* ptd;
    HDC hicTargetDev;
    HDC hdcDraw;
    LPCRECTL prcBounds;   // where to draw (device units once OnDraw runs)
    LPCRECTL prcWBounds;  // metafile bounds
    BOOL bOptimize;       // the DC's state need not be restored
    BOOL bZoomed;
    BOOL bRectInHimetric;
    SIZEL ZoomNum;        // drawn size
    SIZEL ZoomDen;        // size of the extent
};

// Between device pixels of the screen and HIMETRIC (0.01 mm).
void WINAPI AtlPixelToHiMetric(const SIZEL* lpSizeInPix, LPSIZEL lpSizeInHiMetric);
void WINAPI AtlHiMetricToPixel(const SIZEL* lpSizeInHiMetric, LPSIZEL lpSizeInPix);

/////////////////////////////////////////////////////////////////////////////
// The property map: what a control persists and which pages edit it

struct ATL_PROPMAP_ENTRY
{
    LPCOLESTR szDesc;             // name in property bags; NULL for a page only
    DISPID dispid;                // a property reached through piidDispatch
    const CLSID* pclsidPropPage;  // its property page, or CLSID_NULL
    const IID* piidDispatch;
    DWORD dwOffsetData;           // a data member (dwSizeData bytes) instead
    DWORD dwSizeData;
    VARTYPE vt;
};

#define BEGIN_PROP_MAP(theClass)                                                         \
    typedef theClass _PropMapClass;                                                      \
    static const ATL_PROPMAP_ENTRY* GetPropertyMap()                                     \
    {                                                                                    \
        static const ATL_PROPMAP_ENTRY pPropMap[] = {

#define PROP_ENTRY(szDesc, dispid, clsid)                                                \
    {OLESTR(szDesc), dispid, &clsid, &IID_IDispatch, 0, 0, VT_EMPTY},
#define PROP_ENTRY_EX(szDesc, dispid, clsid, iidDispatch)                                \
    {OLESTR(szDesc), dispid, &clsid, &iidDispatch, 0, 0, VT_EMPTY},
#define PROP_PAGE(clsid) {NULL, 0, &clsid, &IID_NULL, 0, 0, VT_EMPTY},
#define PROP_DATA_ENTRY(szDesc, member, vt)                                              \
    {OLESTR(szDesc), 0, &CLSID_NULL, NULL,                                               \
     (DWORD)((DWORD_PTR) & ((_PropMapClass*)_ATL_PACKING)->member - _ATL_PACKING),        \
     (DWORD)sizeof(((_PropMapClass*)_ATL_PACKING)->member), vt},
#define END_PROP_MAP()                                                                   \
    {NULL, 0, NULL, &IID_NULL, 0, 0, VT_EMPTY}};                                         \
    return pPropMap;                                                                     \
    }

// Properties through a dispatch interface.
HRESULT WINAPI AtlGetProperty(IDispatch* pDisp, DISPID dwDispID, VARIANT* pVar);
HRESULT WINAPI AtlPutProperty(IDispatch* pDisp, DISPID dwDispID, VARIANT* pVar);

// A VARIANT in a stream: its type, then its value (strings as a byte count,
// with the terminator, and the characters; objects as a persisted object).
// Reading checks every count against what the stream holds.
HRESULT WINAPI AtlWriteVariantToStream(const VARIANT* pVar, IStream* pStream);
HRESULT WINAPI AtlReadVariantFromStream(VARIANT* pVar, IStream* pStream);

// The property map of the object pThis (whose IUnknown is pUnk) in a stream
// (the layer's version first) and in a property bag.
HRESULT WINAPI AtlIPersistStreamInit_Load(LPSTREAM pStm, const ATL_PROPMAP_ENTRY* pMap,
                                          void* pThis, IUnknown* pUnk);
HRESULT WINAPI AtlIPersistStreamInit_Save(LPSTREAM pStm, BOOL fClearDirty,
                                          const ATL_PROPMAP_ENTRY* pMap, void* pThis,
                                          IUnknown* pUnk);
HRESULT WINAPI AtlIPersistPropertyBag_Load(LPPROPERTYBAG pPropBag, LPERRORLOG pErrorLog,
                                           const ATL_PROPMAP_ENTRY* pMap, void* pThis,
                                           IUnknown* pUnk);
HRESULT WINAPI AtlIPersistPropertyBag_Save(LPPROPERTYBAG pPropBag, BOOL fClearDirty,
                                           BOOL fSaveAllProperties,
                                           const ATL_PROPMAP_ENTRY* pMap, void* pThis,
                                           IUnknown* pUnk);
// The distinct property pages of a map, in a block the caller frees with
// CoTaskMemFree.
HRESULT WINAPI AtlGetPropertyPages(const ATL_PROPMAP_ENTRY* pMap, CAUUID* pPages);

/////////////////////////////////////////////////////////////////////////////
// Connection points

// The sinks of one connection point.  A cookie is a sink's index plus one;
// slots of removed sinks stay empty, so cookies stay valid.
class CComDynamicUnkArray
{
public:
    CComDynamicUnkArray() : m_nSize(0), m_ppUnk(NULL) {}
    ~CComDynamicUnkArray() { free(m_ppUnk); }
    CComDynamicUnkArray(const CComDynamicUnkArray&) = delete;
    CComDynamicUnkArray& operator=(const CComDynamicUnkArray&) = delete;

    // The sink's cookie; 0 when no memory is left.
    DWORD Add(IUnknown* pUnk);
    BOOL Remove(DWORD dwCookie);
    IUnknown* GetUnknown(DWORD dwCookie) const
    {
        return (dwCookie == 0 || dwCookie > (DWORD)m_nSize) ? NULL : m_ppUnk[dwCookie - 1];
    }
    IUnknown** begin() { return m_ppUnk; }
    IUnknown** end() { return m_ppUnk + m_nSize; }
    int GetSize() const { return m_nSize; }
    IUnknown* GetAt(int nIndex) const
    {
        return (nIndex < 0 || nIndex >= m_nSize) ? NULL : m_ppUnk[nIndex];
    }

private:
    int m_nSize;
    IUnknown** m_ppUnk;
};

// Enumerators over a snapshot; each item is AddRef'ed while held.
HRESULT WINAPI AtlCreateEnumConnections(CComDynamicUnkArray& vec, IEnumConnections** ppEnum);
HRESULT WINAPI AtlCreateEnumConnectionPoints(IConnectionPoint** ppCP, ULONG nCP,
                                             IEnumConnectionPoints** ppEnum);
// Calls dispid with the arguments (in their natural order) on every sink
// of vec, which are dispatch interfaces; S_OK, or the first failure.
HRESULT WINAPI AtlFireDispatch(CComDynamicUnkArray& vec, DISPID dispid, const VARIANT* pArgs,
                               UINT nArgs);

// A connection point is a base class of its object, one per interface;
// slot 0 of this base answers for the point itself, its reference count
// is the object's.
template <const IID* piid>
class ATL_NO_VTABLE _ICPLocator
{
public:
    STDMETHOD(_LocCPQueryInterface)(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~_ICPLocator() {}
};

struct _ATL_CONNMAP_ENTRY
{
    DWORD_PTR dwOffset;
};

#define BEGIN_CONNECTION_POINT_MAP(x)                                                    \
    typedef x _atl_conn_classtype;                                                       \
    static const _ATL_CONNMAP_ENTRY* GetConnMap(int* pnEntries)                          \
    {                                                                                    \
        static const _ATL_CONNMAP_ENTRY _entries[] = {
#define CONNECTION_POINT_ENTRY(iid) {offsetofclass(_ICPLocator<&iid>, _atl_conn_classtype)},
#define END_CONNECTION_POINT_MAP()                                                       \
    {(DWORD_PTR)-1}};                                                                    \
    if (pnEntries)                                                                       \
        *pnEntries = (int)(sizeof(_entries) / sizeof(_ATL_CONNMAP_ENTRY)) - 1;           \
    return _entries;                                                                     \
    }

template <class T, const IID* piid, class CDV = CComDynamicUnkArray>
class ATL_NO_VTABLE IConnectionPointImpl : public _ICPLocator<piid>
{
public:
    // The slots after the reference counting, in IConnectionPoint's order.
    STDMETHOD(_LocCPQueryInterface)(REFIID riid, void** ppvObject)
    {
        if (ppvObject == NULL)
            return E_POINTER;
        if (InlineIsEqualGUID(riid, IID_IConnectionPoint) || InlineIsEqualUnknown(riid)) {
            *ppvObject = this;
            this->AddRef();
            return S_OK;
        }
        *ppvObject = NULL;
        return E_NOINTERFACE;
    }
    STDMETHOD(GetConnectionInterface)(IID* piid2)
    {
        if (piid2 == NULL)
            return E_POINTER;
        *piid2 = *piid;
        return S_OK;
    }
    STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC)
    {
        if (ppCPC == NULL)
            return E_POINTER;
        return static_cast<T*>(this)->GetUnknown()->QueryInterface(IID_IConnectionPointContainer,
                                                                    (void**)ppCPC);
    }
    STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie)
    {
        if (pdwCookie == NULL)
            return E_POINTER;
        *pdwCookie = 0;
        if (pUnkSink == NULL)
            return E_POINTER;
        IUnknown* p = NULL;
        if (FAILED(pUnkSink->QueryInterface(*piid, (void**)&p)) || p == NULL)
            return CONNECT_E_CANNOTCONNECT;
        DWORD dwCookie = m_vec.Add(p);
        if (dwCookie == 0) {
            p->Release();
            return CONNECT_E_ADVISELIMIT;
        }
        *pdwCookie = dwCookie;
        return S_OK;
    }
    STDMETHOD(Unadvise)(DWORD dwCookie)
    {
        IUnknown* p = m_vec.GetUnknown(dwCookie);
        if (p == NULL || !m_vec.Remove(dwCookie))
            return CONNECT_E_NOCONNECTION;
        p->Release();
        return S_OK;
    }
    STDMETHOD(EnumConnections)(IEnumConnections** ppEnum)
    {
        if (ppEnum == NULL)
            return E_POINTER;
        return AtlCreateEnumConnections(m_vec, ppEnum);
    }

    // Calls a method of the (dispatch) sink interface on every sink.  A
    // control holds its events back itself while m_nFreezeEvents > 0.
    HRESULT FireDispatch(DISPID dispid, const VARIANT* pArgs = NULL, UINT nArgs = 0)
    {
        return AtlFireDispatch(m_vec, dispid, pArgs, nArgs);
    }

    ~IConnectionPointImpl()
    {
        for (IUnknown** pp = m_vec.begin(); pp < m_vec.end(); ++pp)
            if (*pp != NULL)
                (*pp)->Release();
    }

    CDV m_vec;
};

template <class T>
class ATL_NO_VTABLE IConnectionPointContainerImpl : public IConnectionPointContainer
{
public:
    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum)
    {
        if (ppEnum == NULL)
            return E_POINTER;
        *ppEnum = NULL;
        int nCP = 0;
        const _ATL_CONNMAP_ENTRY* pEntry = T::GetConnMap(&nCP);
        IConnectionPoint** ppCP = new (std::nothrow) IConnectionPoint*[nCP > 0 ? nCP : 1];
        if (ppCP == NULL)
            return E_OUTOFMEMORY;
        for (int i = 0; i < nCP; ++i)
            ppCP[i] = PointAt(pEntry[i]);
        HRESULT hr = AtlCreateEnumConnectionPoints(ppCP, (ULONG)nCP, ppEnum);
        delete[] ppCP;
        return hr;
    }
    STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP)
    {
        if (ppCP == NULL)
            return E_POINTER;
        *ppCP = NULL;
        for (const _ATL_CONNMAP_ENTRY* pEntry = T::GetConnMap(NULL);
             pEntry->dwOffset != (DWORD_PTR)-1; ++pEntry) {
            IConnectionPoint* pCP = PointAt(*pEntry);
            IID iid;
            if (SUCCEEDED(pCP->GetConnectionInterface(&iid)) && InlineIsEqualGUID(iid, riid)) {
                *ppCP = pCP;
                pCP->AddRef();
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }

private:
    IConnectionPoint* PointAt(const _ATL_CONNMAP_ENTRY& entry)
    {
        return (IConnectionPoint*)((DWORD_PTR) static_cast<T*>(this) + entry.dwOffset);
    }
};

// The connection point for IPropertyNotifySink (property changes).
template <class T, class CDV = CComDynamicUnkArray>
class ATL_NO_VTABLE IPropertyNotifySinkCP
    : public IConnectionPointImpl<T, &IID_IPropertyNotifySink, CDV>
{
};

// Tells the property-notify sinks of pUnk that a property changed, or asks
// them whether it may change (S_FALSE when one says no).  An object without
// a property-notify connection point has nobody to tell.
class CFirePropNotifyEvent
{
public:
    static HRESULT FireOnRequestEdit(IUnknown* pUnk, DISPID dispID);
    static HRESULT FireOnChanged(IUnknown* pUnk, DISPID dispID);
};

/////////////////////////////////////////////////////////////////////////////
// The control base

// What a control keeps of its embedding, and the work shared by every
// control: activation, deactivation, drawing, ambient properties and the
// notifications to the container.
class ATL_NO_VTABLE CComControlBase
{
public:
    explicit CComControlBase(HWND& h);
    virtual ~CComControlBase();

    // The object's own QueryInterface, and its window.
    virtual HRESULT ControlQueryInterface(const IID& iid, void** ppv) = 0;
    virtual HWND CreateControlWindow(HWND hWndParent, RECT& rcPos) = 0;

    // Drawing: OnDrawAdvanced normalises the DC (MM_TEXT, no origin
    // offsets, bounds in device units) and calls OnDraw.
    virtual HRESULT OnDrawAdvanced(ATL_DRAWINFO& di);
    virtual HRESULT OnDraw(ATL_DRAWINFO& /*di*/) { return S_OK; }
    void GetZoomInfo(ATL_DRAWINFO& di);

    // The container's view of the control is out of date: a windowed control
    // invalidates its window, a windowless one its site's rectangle, an
    // inactive one tells its view advise sink.
    HRESULT FireViewChange();
    HRESULT SendOnViewChange(DWORD dwAspect, LONG lindex = -1);
    HRESULT SendOnDataChange(DWORD advf = 0);
    HRESULT SendOnRename(IMoniker* pmk);
    HRESULT SendOnSave();
    HRESULT SendOnClose();

    void SetDirty(BOOL bDirty) { m_bRequiresSave = bDirty ? 1 : 0; }
    BOOL GetDirty() const { return m_bRequiresSave ? TRUE : FALSE; }

    // Ambient properties of the container (through the client site's
    // IDispatch).
    HRESULT GetAmbientProperty(DISPID dispid, VARIANT& var);
    HRESULT GetAmbientUserMode(BOOL& bUserMode);
    HRESULT GetAmbientBackColor(OLE_COLOR& clr);
    HRESULT GetAmbientForeColor(OLE_COLOR& clr);
    HRESULT GetAmbientDisplayName(BSTR& bstrName);
    HRESULT GetAmbientLocaleID(LCID& lcid);
    HRESULT GetAmbientUIDead(BOOL& bUIDead);
    HRESULT GetAmbientShowGrabHandles(BOOL& bShow);
    HRESULT GetAmbientShowHatching(BOOL& bShow);
    HRESULT GetAmbientFont(IFont** ppFont);

    // Activation in place (and UI activation for the verbs that ask it).
    HRESULT InPlaceActivate(LONG iVerb, const RECT* prcPosRect = NULL);
    BOOL DoesVerbUIActivate(LONG iVerb);
    BOOL DoesVerbActivate(LONG iVerb);
    BOOL SetControlFocus(BOOL bGrab);

    // The work behind the interfaces of the full control.
    HRESULT IOleObject_SetClientSite(IOleClientSite* pClientSite);
    HRESULT IOleObject_GetClientSite(IOleClientSite** ppClientSite);
    HRESULT IOleObject_Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection);
    HRESULT IOleObject_Close(DWORD dwSaveOption);
    HRESULT IOleObject_SetExtent(DWORD dwDrawAspect, SIZEL* psizel);
    HRESULT IOleInPlaceObject_InPlaceDeactivate();
    HRESULT IOleInPlaceObject_UIDeactivate();
    HRESULT IOleInPlaceObject_SetObjectRects(LPCRECT prcPos, LPCRECT prcClip);
    HRESULT IViewObject_Draw(DWORD dwDrawAspect, LONG lindex, void* pvAspect,
                             DVTARGETDEVICE* ptd, HDC hicTargetDev, HDC hdcDraw,
                             LPCRECTL prcBounds, LPCRECTL prcWBounds);
    HRESULT IDataObject_GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium);
    HRESULT IQuickActivate_QuickActivate(QACONTAINER* pQACont, QACONTROL* pQACtrl);

    // Window messages the control base handles (chained from the control's
    // message map).
    LRESULT OnPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnMouseActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    static DWORD _GetViewStatus() { return 0; }

    // Hooks of the control class: an ambient property of the container
    // changed (DISPID_UNKNOWN: several), a key message may be an accelerator.
    virtual HRESULT OnAmbientChange(DISPID /*dispid*/) { return S_OK; }
    virtual BOOL PreTranslateAccelerator(LPMSG /*pMsg*/, HRESULT& /*hRet*/) { return FALSE; }

    CComPtr<IOleInPlaceSiteWindowless> m_spInPlaceSite;  // whatever site kind was found
    CComPtr<IDataAdviseHolder> m_spDataAdviseHolder;
    CComPtr<IOleAdviseHolder> m_spOleAdviseHolder;
    CComPtr<IOleClientSite> m_spClientSite;
    CComPtr<IAdviseSink> m_spAdviseSink;
    CComPtr<IDispatch> m_spAmbientDispatch;

    SIZE m_sizeNatural;  // HIMETRIC
    SIZE m_sizeExtent;   // HIMETRIC
    RECT m_rcPos;        // in the container's window (pixels)
    HWND& m_hWndCD;
    int m_nFreezeEvents;

    unsigned m_bNegotiatedWnd : 1;
    unsigned m_bWndLess : 1;
    unsigned m_bInPlaceActive : 1;
    unsigned m_bUIActive : 1;
    unsigned m_bUsingWindowRgn : 1;
    unsigned m_bInPlaceSiteEx : 1;
    unsigned m_bWindowOnly : 1;
    unsigned m_bRequiresSave : 1;
    unsigned m_bWasOnceWindowless : 1;
    unsigned m_bAutoSize : 1;
    unsigned m_bRecomposeOnResize : 1;
    unsigned m_bResizeNatural : 1;
    unsigned m_bDrawFromNatural : 1;
    unsigned m_bDrawGetDataInHimetric : 1;

private:
    HRESULT GetAmbientBool(DISPID dispid, BOOL& b);
    HRESULT GetAmbientColor(DISPID dispid, OLE_COLOR& clr);
};

// The control class T's window is a CWindowImpl<T> unless it says otherwise.
template <class T, class WinBase = CWindowImpl<T>>
class ATL_NO_VTABLE CComControl : public CComControlBase, public WinBase
{
public:
    CComControl() : CComControlBase(this->m_hWnd) {}
    // A window still open goes while the object's procedure is still there.
    ~CComControl()
    {
        if (this->m_hWnd != NULL && ::IsWindow(this->m_hWnd))
            ::DestroyWindow(this->m_hWnd);
    }

    HRESULT FireOnRequestEdit(DISPID dispID)
    {
        return CFirePropNotifyEvent::FireOnRequestEdit(static_cast<T*>(this)->GetUnknown(), dispID);
    }
    HRESULT FireOnChanged(DISPID dispID)
    {
        return CFirePropNotifyEvent::FireOnChanged(static_cast<T*>(this)->GetUnknown(), dispID);
    }
    virtual HRESULT ControlQueryInterface(const IID& iid, void** ppv)
    {
        T* pT = static_cast<T*>(this);
        return pT->_InternalQueryInterface(iid, ppv);
    }
    virtual HWND CreateControlWindow(HWND hWndParent, RECT& rcPos)
    {
        T* pT = static_cast<T*>(this);
        return pT->Create(hWndParent, rcPos);
    }

    typedef CComControl<T, WinBase> thisClass;
    BEGIN_MSG_MAP(thisClass)
        MESSAGE_HANDLER(WM_PAINT, CComControlBase::OnPaint)
        MESSAGE_HANDLER(WM_SETFOCUS, CComControlBase::OnSetFocus)
        MESSAGE_HANDLER(WM_KILLFOCUS, CComControlBase::OnKillFocus)
        MESSAGE_HANDLER(WM_MOUSEACTIVATE, CComControlBase::OnMouseActivate)
    END_MSG_MAP()
};

// The view status a control class answers (0 unless it says otherwise).
#define DECLARE_VIEW_STATUS(statusFlags)                                                 \
    static DWORD _GetViewStatus() { return statusFlags; }

/////////////////////////////////////////////////////////////////////////////
// The interfaces of a full control

// Answers the interfaces share.
inline HRESULT AtlCopyGuid(const GUID& guid, GUID* pGuid)
{
    if (pGuid == NULL)
        return E_POINTER;
    *pGuid = guid;
    return S_OK;
}

inline HRESULT AtlControlWindow(HWND hWnd, HWND* phwnd)
{
    if (phwnd == NULL)
        return E_POINTER;
    *phwnd = hWnd;
    return hWnd == NULL ? E_FAIL : S_OK;
}

// An OLE or data advise holder, made on the first Advise.
template <class Holder>
HRESULT AtlHolderUnadvise(Holder* pHolder, DWORD dwConnection)
{
    return pHolder == NULL ? OLE_E_NOCONNECTION : pHolder->Unadvise(dwConnection);
}

template <class Holder>
HRESULT AtlHolderEnumAdvise(Holder* pHolder, IEnumSTATDATA** ppenumAdvise)
{
    if (ppenumAdvise == NULL)
        return E_POINTER;
    *ppenumAdvise = NULL;
    return pHolder == NULL ? S_FALSE : pHolder->EnumAdvise(ppenumAdvise);
}

template <class T>
class ATL_NO_VTABLE IOleObjectImpl : public IOleObject
{
public:
    STDMETHOD(SetClientSite)(IOleClientSite* pClientSite)
    {
        return static_cast<T*>(this)->IOleObject_SetClientSite(pClientSite);
    }
    STDMETHOD(GetClientSite)(IOleClientSite** ppClientSite)
    {
        return static_cast<T*>(this)->IOleObject_GetClientSite(ppClientSite);
    }
    STDMETHOD(SetHostNames)(LPCOLESTR, LPCOLESTR) { return S_OK; }
    STDMETHOD(Close)(DWORD dwSaveOption) { return static_cast<T*>(this)->IOleObject_Close(dwSaveOption); }
    STDMETHOD(SetMoniker)(DWORD, IMoniker*) { return E_NOTIMPL; }
    STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** ppmk)
    {
        if (ppmk != NULL)
            *ppmk = NULL;
        return E_NOTIMPL;
    }
    STDMETHOD(InitFromData)(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }
    STDMETHOD(GetClipboardData)(DWORD, IDataObject** ppDataObject)
    {
        if (ppDataObject != NULL)
            *ppDataObject = NULL;
        return E_NOTIMPL;
    }
    STDMETHOD(DoVerb)(LONG iVerb, LPMSG /*lpmsg*/, IOleClientSite* /*pActiveSite*/,
                      LONG /*lindex*/, HWND hwndParent, LPCRECT lprcPosRect)
    {
        T* pT = static_cast<T*>(this);
        switch (iVerb) {
        case OLEIVERB_PRIMARY:
            return pT->DoVerbPrimary(lprcPosRect, hwndParent);
        case OLEIVERB_SHOW:
            return pT->DoVerbShow(lprcPosRect, hwndParent);
        case OLEIVERB_INPLACEACTIVATE:
            return pT->DoVerbInPlaceActivate(lprcPosRect, hwndParent);
        case OLEIVERB_UIACTIVATE:
            return pT->DoVerbUIActivate(lprcPosRect, hwndParent);
        case OLEIVERB_HIDE:
            return pT->DoVerbHide(lprcPosRect, hwndParent);
        case OLEIVERB_OPEN:
            return pT->DoVerbOpen(lprcPosRect, hwndParent);
        case OLEIVERB_DISCARDUNDOSTATE:
            return pT->DoVerbDiscardUndo(lprcPosRect, hwndParent);
        case OLEIVERB_PROPERTIES:
            return pT->DoVerbProperties(lprcPosRect, hwndParent);
        default:
            return iVerb > 0 ? OLEOBJ_S_INVALIDVERB : E_NOTIMPL;
        }
    }
    STDMETHOD(EnumVerbs)(IEnumOLEVERB** ppEnumOleVerb)
    {
        if (ppEnumOleVerb == NULL)
            return E_POINTER;
        return OleRegEnumVerbs(T::GetObjectCLSID(), ppEnumOleVerb);
    }
    STDMETHOD(Update)() { return S_OK; }
    STDMETHOD(IsUpToDate)() { return S_OK; }
    STDMETHOD(GetUserClassID)(CLSID* pClsid) { return AtlCopyGuid(T::GetObjectCLSID(), pClsid); }
    STDMETHOD(GetUserType)(DWORD dwFormOfType, LPOLESTR* pszUserType)
    {
        if (pszUserType == NULL)
            return E_POINTER;
        return OleRegGetUserType(T::GetObjectCLSID(), dwFormOfType, pszUserType);
    }
    STDMETHOD(SetExtent)(DWORD dwDrawAspect, SIZEL* psizel)
    {
        return static_cast<T*>(this)->IOleObject_SetExtent(dwDrawAspect, psizel);
    }
    STDMETHOD(GetExtent)(DWORD dwDrawAspect, SIZEL* psizel)
    {
        if (dwDrawAspect != DVASPECT_CONTENT)
            return E_FAIL;
        if (psizel == NULL)
            return E_POINTER;
        *psizel = static_cast<T*>(this)->m_sizeExtent;
        return S_OK;
    }
    STDMETHOD(Advise)(IAdviseSink* pAdvSink, DWORD* pdwConnection)
    {
        return static_cast<T*>(this)->IOleObject_Advise(pAdvSink, pdwConnection);
    }
    STDMETHOD(Unadvise)(DWORD dwConnection)
    {
        return AtlHolderUnadvise(static_cast<T*>(this)->m_spOleAdviseHolder.p, dwConnection);
    }
    STDMETHOD(EnumAdvise)(IEnumSTATDATA** ppenumAdvise)
    {
        return AtlHolderEnumAdvise(static_cast<T*>(this)->m_spOleAdviseHolder.p, ppenumAdvise);
    }
    // From the registration (CLSID\...\MiscStatus and its aspect subkeys).
    STDMETHOD(GetMiscStatus)(DWORD dwAspect, DWORD* pdwStatus)
    {
        if (pdwStatus == NULL)
            return E_POINTER;
        return OleRegGetMiscStatus(T::GetObjectCLSID(), dwAspect, pdwStatus);
    }
    STDMETHOD(SetColorScheme)(LOGPALETTE*) { return E_NOTIMPL; }

    // The verbs; a control class may restate any of them.
    HRESULT DoVerbPrimary(LPCRECT prcPosRect, HWND hwndParent)
    {
        // In design mode the primary verb shows the property pages.
        T* pT = static_cast<T*>(this);
        BOOL bUserMode = TRUE;
        if (SUCCEEDED(pT->GetAmbientUserMode(bUserMode)) && !bUserMode)
            return pT->DoVerbProperties(prcPosRect, hwndParent);
        return pT->DoVerbInPlaceActivate(prcPosRect, hwndParent);
    }
    HRESULT DoVerbShow(LPCRECT prcPosRect, HWND /*hwndParent*/)
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = pT->OnPreVerbShow();
        if (SUCCEEDED(hr)) {
            hr = pT->InPlaceActivate(OLEIVERB_SHOW, prcPosRect);
            if (SUCCEEDED(hr))
                hr = pT->OnPostVerbShow();
        }
        return hr;
    }
    HRESULT DoVerbInPlaceActivate(LPCRECT prcPosRect, HWND /*hwndParent*/)
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = pT->OnPreVerbInPlaceActivate();
        if (SUCCEEDED(hr)) {
            hr = pT->InPlaceActivate(OLEIVERB_INPLACEACTIVATE, prcPosRect);
            if (SUCCEEDED(hr))
                hr = pT->OnPostVerbInPlaceActivate();
            if (SUCCEEDED(hr))
                pT->FireViewChange();
        }
        return hr;
    }
    HRESULT DoVerbUIActivate(LPCRECT prcPosRect, HWND /*hwndParent*/)
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = pT->OnPreVerbUIActivate();
        if (SUCCEEDED(hr)) {
            hr = pT->InPlaceActivate(OLEIVERB_UIACTIVATE, prcPosRect);
            if (SUCCEEDED(hr))
                hr = pT->OnPostVerbUIActivate();
        }
        return hr;
    }
    HRESULT DoVerbHide(LPCRECT /*prcPosRect*/, HWND /*hwndParent*/)
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = pT->OnPreVerbHide();
        if (SUCCEEDED(hr)) {
            pT->IOleInPlaceObject_UIDeactivate();
            if (pT->m_hWnd)
                ::ShowWindow(pT->m_hWnd, SW_HIDE);
            hr = pT->OnPostVerbHide();
        }
        return hr;
    }
    HRESULT DoVerbOpen(LPCRECT, HWND) { return S_OK; }
    HRESULT DoVerbDiscardUndo(LPCRECT, HWND) { return S_OK; }
    // The control's property pages in the platform's property frame.
    HRESULT DoVerbProperties(LPCRECT /*prcPosRect*/, HWND hwndParent)
    {
        T* pT = static_cast<T*>(this);
        CAUUID pages = {0, NULL};
        HRESULT hr = AtlGetPropertyPages(T::GetPropertyMap(), &pages);
        if (FAILED(hr))
            return hr;
        if (pages.cElems == 0) {
            CoTaskMemFree(pages.pElems);
            return S_OK;
        }
        IUnknown* pUnk = pT->GetUnknown();
        LPOLESTR szName = NULL;
        OleRegGetUserType(T::GetObjectCLSID(), USERCLASSTYPE_SHORT, &szName);
        hr = OleCreatePropertyFrame(hwndParent, 0, 0, szName, 1, &pUnk, pages.cElems,
                                    pages.pElems, LOCALE_USER_DEFAULT, 0, NULL);
        CoTaskMemFree(szName);
        CoTaskMemFree(pages.pElems);
        return hr;
    }

    HRESULT OnPreVerbShow() { return S_OK; }
    HRESULT OnPostVerbShow() { return S_OK; }
    HRESULT OnPreVerbInPlaceActivate() { return S_OK; }
    HRESULT OnPostVerbInPlaceActivate() { return S_OK; }
    HRESULT OnPreVerbUIActivate() { return S_OK; }
    HRESULT OnPostVerbUIActivate() { return S_OK; }
    HRESULT OnPreVerbHide() { return S_OK; }
    HRESULT OnPostVerbHide() { return S_OK; }
};

template <class T>
class ATL_NO_VTABLE IOleInPlaceObjectWindowlessImpl : public IOleInPlaceObjectWindowless
{
public:
    STDMETHOD(GetWindow)(HWND* phwnd) { return AtlControlWindow(static_cast<T*>(this)->m_hWnd, phwnd); }
    STDMETHOD(ContextSensitiveHelp)(BOOL) { return E_NOTIMPL; }
    STDMETHOD(InPlaceDeactivate)() { return static_cast<T*>(this)->IOleInPlaceObject_InPlaceDeactivate(); }
    STDMETHOD(UIDeactivate)() { return static_cast<T*>(this)->IOleInPlaceObject_UIDeactivate(); }
    STDMETHOD(SetObjectRects)(LPCRECT prcPos, LPCRECT prcClip)
    {
        return static_cast<T*>(this)->IOleInPlaceObject_SetObjectRects(prcPos, prcClip);
    }
    STDMETHOD(ReactivateAndUndo)() { return E_NOTIMPL; }
    // A windowless control gets its messages here, through its message map.
    STDMETHOD(OnWindowMessage)(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult)
    {
        if (plResult == NULL)
            return E_POINTER;
        T* pT = static_cast<T*>(this);
        *plResult = 0;
        return pT->ProcessWindowMessage(pT->m_hWnd, msg, wParam, lParam, *plResult, 0) ? S_OK : S_FALSE;
    }
    STDMETHOD(GetDropTarget)(IDropTarget** ppDropTarget)
    {
        if (ppDropTarget != NULL)
            *ppDropTarget = NULL;
        return E_NOTIMPL;
    }
};

template <class T>
class ATL_NO_VTABLE IOleInPlaceActiveObjectImpl : public IOleInPlaceActiveObject
{
public:
    STDMETHOD(GetWindow)(HWND* phwnd) { return AtlControlWindow(static_cast<T*>(this)->m_hWnd, phwnd); }
    STDMETHOD(ContextSensitiveHelp)(BOOL) { return E_NOTIMPL; }
    STDMETHOD(TranslateAccelerator)(LPMSG pMsg)
    {
        HRESULT hRet = S_OK;
        return static_cast<T*>(this)->PreTranslateAccelerator(pMsg, hRet) ? hRet : S_FALSE;
    }
    STDMETHOD(OnFrameWindowActivate)(BOOL) { return S_OK; }
    STDMETHOD(OnDocWindowActivate)(BOOL fActivate)
    {
        if (!fActivate)
            static_cast<T*>(this)->IOleInPlaceObject_UIDeactivate();
        return S_OK;
    }
    STDMETHOD(ResizeBorder)(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }
    STDMETHOD(EnableModeless)(BOOL) { return S_OK; }
};

template <class T>
class ATL_NO_VTABLE IViewObjectExImpl : public IViewObjectEx
{
public:
    STDMETHOD(Draw)(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd,
                    HDC hicTargetDev, HDC hdcDraw, LPCRECTL prcBounds, LPCRECTL prcWBounds,
                    BOOL(STDMETHODCALLTYPE* /*pfnContinue*/)(ULONG_PTR dwContinue),
                    ULONG_PTR /*dwContinue*/)
    {
        return static_cast<T*>(this)->IViewObject_Draw(dwDrawAspect, lindex, pvAspect, ptd,
                                                       hicTargetDev, hdcDraw, prcBounds,
                                                       prcWBounds);
    }
    STDMETHOD(GetColorSet)(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** ppColorSet)
    {
        if (ppColorSet != NULL)
            *ppColorSet = NULL;
        return E_NOTIMPL;
    }
    STDMETHOD(Freeze)(DWORD, LONG, void*, DWORD*) { return E_NOTIMPL; }
    STDMETHOD(Unfreeze)(DWORD) { return E_NOTIMPL; }
    STDMETHOD(SetAdvise)(DWORD /*aspects*/, DWORD /*advf*/, IAdviseSink* pAdvSink)
    {
        static_cast<T*>(this)->m_spAdviseSink = pAdvSink;
        return S_OK;
    }
    STDMETHOD(GetAdvise)(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink)
    {
        if (pAspects != NULL)
            *pAspects = DVASPECT_CONTENT;
        if (pAdvf != NULL)
            *pAdvf = 0;
        if (ppAdvSink == NULL)
            return S_OK;
        return static_cast<T*>(this)->m_spAdviseSink.CopyTo(ppAdvSink);
    }
    STDMETHOD(GetExtent)(DWORD dwDrawAspect, LONG, DVTARGETDEVICE*, LPSIZEL lpsizel)
    {
        if (lpsizel == NULL)
            return E_POINTER;
        if (dwDrawAspect != DVASPECT_CONTENT)
            return DV_E_DVASPECT;
        *lpsizel = static_cast<T*>(this)->m_sizeExtent;
        return S_OK;
    }
    STDMETHOD(GetRect)(DWORD, LPRECTL) { return E_NOTIMPL; }
    STDMETHOD(GetViewStatus)(DWORD* pdwStatus)
    {
        if (pdwStatus == NULL)
            return E_POINTER;
        *pdwStatus = T::_GetViewStatus();
        return S_OK;
    }
    STDMETHOD(QueryHitPoint)(DWORD dwAspect, LPCRECT pRectBounds, POINT ptlLoc,
                             LONG /*lCloseHint*/, DWORD* pHitResult)
    {
        if (pRectBounds == NULL || pHitResult == NULL)
            return E_POINTER;
        if (dwAspect != DVASPECT_CONTENT)
            return E_FAIL;
        *pHitResult = ::PtInRect(pRectBounds, ptlLoc) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
        return S_OK;
    }
    STDMETHOD(QueryHitRect)(DWORD dwAspect, LPCRECT pRectBounds, LPCRECT prcLoc,
                            LONG /*lCloseHint*/, DWORD* pHitResult)
    {
        if (pRectBounds == NULL || prcLoc == NULL || pHitResult == NULL)
            return E_POINTER;
        if (dwAspect != DVASPECT_CONTENT)
            return E_FAIL;
        RECT rc;
        *pHitResult = ::IntersectRect(&rc, pRectBounds, prcLoc) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
        return S_OK;
    }
    STDMETHOD(GetNaturalExtent)(DWORD dwAspect, LONG, DVTARGETDEVICE*, HDC,
                                DVEXTENTINFO* pExtentInfo, LPSIZEL psizel)
    {
        if (pExtentInfo == NULL || psizel == NULL)
            return E_POINTER;
        if (dwAspect != DVASPECT_CONTENT || pExtentInfo->dwExtentMode != DVEXTENT_CONTENT)
            return E_NOTIMPL;
        *psizel = static_cast<T*>(this)->m_sizeNatural;
        return S_OK;
    }
};

template <class T>
class ATL_NO_VTABLE IOleControlImpl : public IOleControl
{
public:
    STDMETHOD(GetControlInfo)(LPCONTROLINFO) { return E_NOTIMPL; }
    STDMETHOD(OnMnemonic)(LPMSG) { return E_NOTIMPL; }
    STDMETHOD(OnAmbientPropertyChange)(DISPID dispid)
    {
        return static_cast<T*>(this)->OnAmbientChange(dispid);
    }
    // Events are held back while frozen (nested freezes count).
    STDMETHOD(FreezeEvents)(BOOL bFreeze)
    {
        T* pT = static_cast<T*>(this);
        if (bFreeze)
            pT->m_nFreezeEvents++;
        else if (pT->m_nFreezeEvents > 0)
            pT->m_nFreezeEvents--;
        return S_OK;
    }
};

// The properties of the map in a stream: the layer's version, then each
// entry in map order.
template <class T>
class ATL_NO_VTABLE IPersistStreamInitImpl : public IPersistStreamInit
{
public:
    STDMETHOD(GetClassID)(CLSID* pClassID) { return AtlCopyGuid(T::GetObjectCLSID(), pClassID); }
    STDMETHOD(IsDirty)() { return static_cast<T*>(this)->GetDirty() ? S_OK : S_FALSE; }
    STDMETHOD(Load)(LPSTREAM pStm)
    {
        T* pT = static_cast<T*>(this);
        return pT->IPersistStreamInit_Load(pStm, T::GetPropertyMap());
    }
    STDMETHOD(Save)(LPSTREAM pStm, BOOL fClearDirty)
    {
        T* pT = static_cast<T*>(this);
        return pT->IPersistStreamInit_Save(pStm, fClearDirty, T::GetPropertyMap());
    }
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER*) { return E_NOTIMPL; }
    STDMETHOD(InitNew)() { return S_OK; }

    HRESULT IPersistStreamInit_Load(LPSTREAM pStm, const ATL_PROPMAP_ENTRY* pMap)
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = AtlIPersistStreamInit_Load(pStm, pMap, pT, pT->GetUnknown());
        if (SUCCEEDED(hr))
            pT->m_bRequiresSave = FALSE;
        return hr;
    }
    HRESULT IPersistStreamInit_Save(LPSTREAM pStm, BOOL fClearDirty, const ATL_PROPMAP_ENTRY* pMap)
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = AtlIPersistStreamInit_Save(pStm, fClearDirty, pMap, pT, pT->GetUnknown());
        if (SUCCEEDED(hr) && fClearDirty)
            pT->m_bRequiresSave = FALSE;
        return hr;
    }
};

// In a storage, the same stream under the name "Contents".
template <class T>
class ATL_NO_VTABLE IPersistStorageImpl : public IPersistStorage
{
public:
    STDMETHOD(GetClassID)(CLSID* pClassID) { return AtlCopyGuid(T::GetObjectCLSID(), pClassID); }
    STDMETHOD(IsDirty)()
    {
        CComPtr<IPersistStreamInit> p;
        p.Attach(StreamInit());
        return p ? p->IsDirty() : E_FAIL;
    }
    STDMETHOD(InitNew)(IStorage*)
    {
        CComPtr<IPersistStreamInit> p;
        p.Attach(StreamInit());
        return p ? p->InitNew() : E_FAIL;
    }
    STDMETHOD(Load)(IStorage* pStorage)
    {
        if (pStorage == NULL)
            return E_POINTER;
        CComPtr<IPersistStreamInit> p;
        p.Attach(StreamInit());
        if (p == NULL)
            return E_FAIL;
        CComPtr<IStream> spStream;
        HRESULT hr = pStorage->OpenStream(OLESTR("Contents"), NULL,
                                          STGM_DIRECT | STGM_SHARE_EXCLUSIVE | STGM_READ, 0,
                                          &spStream);
        if (SUCCEEDED(hr))
            hr = p->Load(spStream);
        return hr;
    }
    STDMETHOD(Save)(IStorage* pStorage, BOOL fSameAsLoad)
    {
        if (pStorage == NULL)
            return E_POINTER;
        CComPtr<IPersistStreamInit> p;
        p.Attach(StreamInit());
        if (p == NULL)
            return E_FAIL;
        CComPtr<IStream> spStream;
        HRESULT hr = pStorage->CreateStream(OLESTR("Contents"),
                                            STGM_DIRECT | STGM_SHARE_EXCLUSIVE | STGM_CREATE
                                                | STGM_WRITE,
                                            0, 0, &spStream);
        if (SUCCEEDED(hr))
            hr = p->Save(spStream, fSameAsLoad);
        return hr;
    }
    STDMETHOD(SaveCompleted)(IStorage*) { return S_OK; }
    STDMETHOD(HandsOffStorage)() { return S_OK; }

private:
    IPersistStreamInit* StreamInit()
    {
        IPersistStreamInit* p = NULL;
        static_cast<T*>(this)->ControlQueryInterface(IID_IPersistStreamInit, (void**)&p);
        return p;
    }
};

// The properties of the map in a property bag, by their names.
template <class T>
class ATL_NO_VTABLE IPersistPropertyBagImpl : public IPersistPropertyBag
{
public:
    STDMETHOD(GetClassID)(CLSID* pClassID) { return AtlCopyGuid(T::GetObjectCLSID(), pClassID); }
    STDMETHOD(InitNew)() { return S_OK; }
    STDMETHOD(Load)(LPPROPERTYBAG pPropBag, LPERRORLOG pErrorLog)
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = AtlIPersistPropertyBag_Load(pPropBag, pErrorLog, T::GetPropertyMap(), pT,
                                                 pT->GetUnknown());
        if (SUCCEEDED(hr))
            pT->m_bRequiresSave = FALSE;
        return hr;
    }
    STDMETHOD(Save)(LPPROPERTYBAG pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties)
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = AtlIPersistPropertyBag_Save(pPropBag, fClearDirty, fSaveAllProperties,
                                                 T::GetPropertyMap(), pT, pT->GetUnknown());
        if (SUCCEEDED(hr) && fClearDirty)
            pT->m_bRequiresSave = FALSE;
        return hr;
    }
};

template <class T>
class ATL_NO_VTABLE IQuickActivateImpl : public IQuickActivate
{
public:
    STDMETHOD(QuickActivate)(QACONTAINER* pQACont, QACONTROL* pQACtrl)
    {
        return static_cast<T*>(this)->IQuickActivate_QuickActivate(pQACont, pQACtrl);
    }
    STDMETHOD(SetContentExtent)(LPSIZEL pSizel)
    {
        return static_cast<T*>(this)->IOleObject_SetExtent(DVASPECT_CONTENT, pSizel);
    }
    STDMETHOD(GetContentExtent)(LPSIZEL pSizel)
    {
        if (pSizel == NULL)
            return E_POINTER;
        *pSizel = static_cast<T*>(this)->m_sizeExtent;
        return S_OK;
    }
};

// The control's picture as a metafile (CF_METAFILEPICT), and data advise.
template <class T>
class ATL_NO_VTABLE IDataObjectImpl : public IDataObject
{
public:
    STDMETHOD(GetData)(FORMATETC* pformatetcIn, STGMEDIUM* pmedium)
    {
        return static_cast<T*>(this)->IDataObject_GetData(pformatetcIn, pmedium);
    }
    STDMETHOD(GetDataHere)(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }
    STDMETHOD(QueryGetData)(FORMATETC* pformatetc)
    {
        if (pformatetc == NULL)
            return E_POINTER;
        if (pformatetc->cfFormat != CF_METAFILEPICT || pformatetc->dwAspect != DVASPECT_CONTENT)
            return DV_E_FORMATETC;
        return (pformatetc->tymed & TYMED_MFPICT) ? S_OK : DV_E_TYMED;
    }
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC*, FORMATETC* pformatetcOut)
    {
        if (pformatetcOut != NULL)
            pformatetcOut->ptd = NULL;
        return E_NOTIMPL;
    }
    STDMETHOD(SetData)(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }
    STDMETHOD(EnumFormatEtc)(DWORD, IEnumFORMATETC** ppenumFormatEtc)
    {
        if (ppenumFormatEtc != NULL)
            *ppenumFormatEtc = NULL;
        return E_NOTIMPL;
    }
    STDMETHOD(DAdvise)(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                       DWORD* pdwConnection)
    {
        T* pT = static_cast<T*>(this);
        if (pdwConnection == NULL)
            return E_POINTER;
        *pdwConnection = 0;
        HRESULT hr = S_OK;
        if (pT->m_spDataAdviseHolder == NULL)
            hr = CreateDataAdviseHolder(&pT->m_spDataAdviseHolder);
        if (SUCCEEDED(hr))
            hr = pT->m_spDataAdviseHolder->Advise(this, pformatetc, advf, pAdvSink, pdwConnection);
        return hr;
    }
    STDMETHOD(DUnadvise)(DWORD dwConnection)
    {
        return AtlHolderUnadvise(static_cast<T*>(this)->m_spDataAdviseHolder.p, dwConnection);
    }
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA** ppenumAdvise)
    {
        return AtlHolderEnumAdvise(static_cast<T*>(this)->m_spDataAdviseHolder.p, ppenumAdvise);
    }
};

// The coclass's type information and its default source interface.
template <const CLSID* pcoclsid, const IID* psrcid, const GUID* plibid = &CComModule::m_libid,
          WORD wMajor = 1, WORD wMinor = 0, class tihclass = CComTypeInfoHolder>
class ATL_NO_VTABLE IProvideClassInfo2Impl : public IProvideClassInfo2
{
public:
    typedef tihclass _tihclass;

    STDMETHOD(GetClassInfo)(ITypeInfo** pptinfo) { return _tih.GetTypeInfo(0, LANG_NEUTRAL, pptinfo); }
    STDMETHOD(GetGUID)(DWORD dwGuidKind, GUID* pGUID)
    {
        if (pGUID == NULL)
            return E_POINTER;
        if (dwGuidKind == GUIDKIND_DEFAULT_SOURCE_DISP_IID && psrcid != NULL) {
            *pGUID = *psrcid;
            return S_OK;
        }
        *pGUID = GUID_NULL;
        return E_FAIL;
    }

protected:
    static _tihclass _tih;
};

template <const CLSID* pcoclsid, const IID* psrcid, const GUID* plibid, WORD wMajor,
          WORD wMinor, class tihclass>
typename IProvideClassInfo2Impl<pcoclsid, psrcid, plibid, wMajor, wMinor, tihclass>::_tihclass
    IProvideClassInfo2Impl<pcoclsid, psrcid, plibid, wMajor, wMinor, tihclass>::_tih = {
        pcoclsid, plibid, wMajor, wMinor, NULL};

// The property pages named in the property map.
template <class T>
class ATL_NO_VTABLE ISpecifyPropertyPagesImpl : public ISpecifyPropertyPages
{
public:
    STDMETHOD(GetPages)(CAUUID* pPages) { return AtlGetPropertyPages(T::GetPropertyMap(), pPages); }
};

#endif
