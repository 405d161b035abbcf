// The brush-shape control: the outline of the paint brush, a black
// rectangle or ellipse over the whole of its window.
#include <atlbase.h>

// ATL's control headers refer to a global module object by this exact name, so it has to be
// declared before atlctl.h is included.
CComModule _Module;

#include <atlctl.h>

#include "QuireBrushShape.h"
#include "ServerMain.h"

// One long, m_shape, is the state this class adds to what ATL keeps. put_Shape stores it and
// announces a view change, and OnDraw reads it at the next paint or IViewObject::Draw.
// ATL_NO_VTABLE leaves the vtable pointer unset while this class's own constructor runs, so
// start-up work that needs virtual calls or QueryInterface belongs in FinalConstruct, not in the
// constructor.
class ATL_NO_VTABLE CDBrushShape
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CDBrushShape, &CLSID_DBrushShape>,
      public CComControl<CDBrushShape>,
      public IDispatchImpl<IDBrushShape, &IID_IDBrushShape, &LIBID_BrushShapeLib>,
      public IPersistStreamInitImpl<CDBrushShape>,
      public IOleControlImpl<CDBrushShape>,
      public IOleObjectImpl<CDBrushShape>,
      public IOleInPlaceActiveObjectImpl<CDBrushShape>,
      public IViewObjectExImpl<CDBrushShape>,
      public IOleInPlaceObjectWindowlessImpl<CDBrushShape>,
      public IConnectionPointContainerImpl<CDBrushShape>,
      public IPersistStorageImpl<CDBrushShape>,
      public IQuickActivateImpl<CDBrushShape>,
      public IDataObjectImpl<CDBrushShape>,
      public IProvideClassInfo2Impl<&CLSID_DBrushShape, &DIID__IDBrushShapeEvents,
                                    &LIBID_BrushShapeLib>,
      public IPropertyNotifySinkCP<CDBrushShape>,
      public IConnectionPointImpl<CDBrushShape, &DIID__IDBrushShapeEvents>
{
public:
    // ATL reads m_bWindowOnly when the container activates the control, so it is set here, before
    // activation can happen. With it set, the control creates a window of its own even in a
    // container that offers windowless activation.
    CDBrushShape() : m_shape(2) { m_bWindowOnly = TRUE; }

    DECLARE_REGISTRY_RESOURCEID(102)
    DECLARE_VIEW_STATUS(VIEWSTATUS_SOLIDBKGND | VIEWSTATUS_OPAQUE)

    BEGIN_COM_MAP(CDBrushShape)
        COM_INTERFACE_ENTRY(IDBrushShape)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IViewObjectEx)
        COM_INTERFACE_ENTRY_IID(IID_IViewObject2, IViewObjectEx)
        COM_INTERFACE_ENTRY_IID(IID_IViewObject, IViewObjectEx)
        COM_INTERFACE_ENTRY(IOleInPlaceObjectWindowless)
        COM_INTERFACE_ENTRY_IID(IID_IOleInPlaceObject, IOleInPlaceObjectWindowless)
        COM_INTERFACE_ENTRY_IID(IID_IOleWindow, IOleInPlaceObjectWindowless)
        COM_INTERFACE_ENTRY(IOleInPlaceActiveObject)
        COM_INTERFACE_ENTRY(IOleControl)
        COM_INTERFACE_ENTRY(IOleObject)
        COM_INTERFACE_ENTRY(IPersistStreamInit)
        COM_INTERFACE_ENTRY_IID(IID_IPersist, IPersistStreamInit)
        COM_INTERFACE_ENTRY(IConnectionPointContainer)
        COM_INTERFACE_ENTRY(IQuickActivate)
        COM_INTERFACE_ENTRY(IPersistStorage)
        COM_INTERFACE_ENTRY(IDataObject)
        COM_INTERFACE_ENTRY(IProvideClassInfo)
        COM_INTERFACE_ENTRY(IProvideClassInfo2)
    END_COM_MAP()

    BEGIN_PROP_MAP(CDBrushShape)
        PROP_DATA_ENTRY("_cx", m_sizeExtent.cx, VT_UI4)
        PROP_DATA_ENTRY("_cy", m_sizeExtent.cy, VT_UI4)
    END_PROP_MAP()

    BEGIN_CONNECTION_POINT_MAP(CDBrushShape)
        CONNECTION_POINT_ENTRY(IID_IPropertyNotifySink)
        CONNECTION_POINT_ENTRY(DIID__IDBrushShapeEvents)
    END_CONNECTION_POINT_MAP()

    BEGIN_MSG_MAP(CDBrushShape)
        CHAIN_MSG_MAP(CComControl<CDBrushShape>)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

    // The white fill covers the full bounds before the shape is drawn. That is what allows
    // OnEraseBkgnd to return 1 without erasing and the view status to claim an opaque background;
    // a version that left pixels unpainted would break both.
    HRESULT OnDraw(ATL_DRAWINFO& di)
    {
        const RECTL& b = *di.prcBounds;
        RECT r = {b.left, b.top, b.right, b.bottom};
        ::FillRect(di.hdcDraw, &r, (HBRUSH)::GetStockObject(WHITE_BRUSH));
        // The device context is the caller's, so its brush and pen are put back before returning.
        // Stock objects need no deletion.
        HGDIOBJ oldBrush = ::SelectObject(di.hdcDraw, ::GetStockObject(BLACK_BRUSH));
        HGDIOBJ oldPen = ::SelectObject(di.hdcDraw, ::GetStockObject(BLACK_PEN));
        // m_shape holds 1 or 2, so the else branch means the ellipse.
        if (m_shape == 1)
            ::Rectangle(di.hdcDraw, r.left, r.top, r.right, r.bottom);
        else
            ::Ellipse(di.hdcDraw, r.left, r.top, r.right, r.bottom);
        ::SelectObject(di.hdcDraw, oldBrush);
        ::SelectObject(di.hdcDraw, oldPen);
        return S_OK;
    }

    STDMETHOD(get_Shape)(long* shape)
    {
        if (shape == NULL)
            return E_POINTER;
        *shape = m_shape;
        return S_OK;
    }
    STDMETHOD(put_Shape)(long shape)
    {
        if (shape != 1 && shape != 2)
            return E_INVALIDARG;
        // Store first, then notify: an active control's window is just invalidated here, and the
        // later paint must find the new value.
        m_shape = shape;
        FireViewChange();
        return S_OK;
    }

private:
    long m_shape;
};

BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_DBrushShape, CDBrushShape)
END_OBJECT_MAP()

_ATL_OBJMAP_ENTRY* ServerObjectMap()
{
    return ObjectMap;
}

// The reference stays valid because it names a global constant, not a local copy.
const GUID& ServerLibid()
{
    return LIBID_BrushShapeLib;
}
