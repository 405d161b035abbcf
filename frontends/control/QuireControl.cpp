// crvQuire Control: the page and thumbnail control.  A thin automation
// wrapper over the document library's flat interface: the document it
// loads is the library's current document, shared with every other user of
// that interface in the process, and stays open until Close.
#include <atlbase.h>

// ATL's later headers refer to _Module by name, so it has to be defined before atlctl.h is
// included.
CComModule _Module;

#include <atlctl.h>

#include <QuireFlat.h>

#include "HostPath.h"
#include "ServerMain.h"
#include "QuireControl.h"
#include "resource.h"

namespace
{
// The library's code for a name that names no file it may open.
const long kBadName = 10;
}

// ATL's templates supply the control, persistence and connection point interfaces; this class adds
// the drawing and five document methods. It keeps no document state of its own: each of those
// methods calls the library's global function of the same name. A library failure does not become
// a failed HRESULT, so a host has to look at the result argument.
class ATL_NO_VTABLE CDQuireControl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CDQuireControl, &CLSID_DQuireControl>,
      public CComControl<CDQuireControl>,
      public IDispatchImpl<IDQuireControl, &IID_IDQuireControl, &LIBID_QUIRECONTROLLib>,
      public IPersistStreamInitImpl<CDQuireControl>,
      public IOleControlImpl<CDQuireControl>,
      public IOleObjectImpl<CDQuireControl>,
      public IOleInPlaceActiveObjectImpl<CDQuireControl>,
      public IViewObjectExImpl<CDQuireControl>,
      public IOleInPlaceObjectWindowlessImpl<CDQuireControl>,
      public ISupportErrorInfoImpl<&IID_IDQuireControl>,
      public IConnectionPointContainerImpl<CDQuireControl>,
      public IPersistStorageImpl<CDQuireControl>,
      public ISpecifyPropertyPagesImpl<CDQuireControl>,
      public IQuickActivateImpl<CDQuireControl>,
      public IDataObjectImpl<CDQuireControl>,
      public IProvideClassInfo2Impl<&CLSID_DQuireControl, &DIID__IDQuireControlEvents,
                                    &LIBID_QUIRECONTROLLib>,
      public IPropertyNotifySinkCP<CDQuireControl>,
      public IConnectionPointImpl<CDQuireControl, &DIID__IDQuireControlEvents>
{
public:
    // The opaque, solid view status tells a container that it need not paint behind the control,
    // so OnDraw has to keep covering its whole bounds.
    DECLARE_REGISTRY_RESOURCEID(IDR_QUIRECONTROL)
    DECLARE_VIEW_STATUS(VIEWSTATUS_SOLIDBKGND | VIEWSTATUS_OPAQUE)

    BEGIN_COM_MAP(CDQuireControl)
        COM_INTERFACE_ENTRY(IDQuireControl)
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
        COM_INTERFACE_ENTRY(ISupportErrorInfo)
        COM_INTERFACE_ENTRY(IConnectionPointContainer)
        COM_INTERFACE_ENTRY(ISpecifyPropertyPages)
        COM_INTERFACE_ENTRY(IQuickActivate)
        COM_INTERFACE_ENTRY(IPersistStorage)
        COM_INTERFACE_ENTRY(IDataObject)
        COM_INTERFACE_ENTRY(IProvideClassInfo)
        COM_INTERFACE_ENTRY(IProvideClassInfo2)
    END_COM_MAP()

    BEGIN_PROP_MAP(CDQuireControl)
        PROP_DATA_ENTRY("_cx", m_sizeExtent.cx, VT_UI4)
        PROP_DATA_ENTRY("_cy", m_sizeExtent.cy, VT_UI4)
    END_PROP_MAP()

    BEGIN_CONNECTION_POINT_MAP(CDQuireControl)
        CONNECTION_POINT_ENTRY(IID_IPropertyNotifySink)
        CONNECTION_POINT_ENTRY(DIID__IDQuireControlEvents)
    END_CONNECTION_POINT_MAP()

    BEGIN_MSG_MAP(CDQuireControl)
        CHAIN_MSG_MAP(CComControl<CDQuireControl>)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    // The control shows a placeholder only: its frame and its name.
    HRESULT OnDraw(ATL_DRAWINFO& di)
    {
        // The bounds need not start at 0, so the centre is the mean of the edges: 100 to 300 gives
        // 200, not half the width.
        const RECTL& rc = *di.prcBounds;
        ::Rectangle(di.hdcDraw, rc.left, rc.top, rc.right, rc.bottom);
        ::SetTextAlign(di.hdcDraw, TA_CENTER | TA_BASELINE);
        // The length passed on leaves out the terminating NUL, which TextOutA would otherwise
        // count as a character.
        static const char kText[] = "ATL 3.0 : QuireControl";
        ::TextOutA(di.hdcDraw, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2, kText,
                   (int)sizeof kText - 1);
        return S_OK;
    }

    // IDQuireControl.  The library's results go to the out arguments the
    // host gives; a missing bitmap argument is E_POINTER.
    STDMETHOD(Load)(BSTR sFilename, long* pnResult)
    {
        std::string path;
        bool isNull;
        // This code stands when the name is refused or cannot be converted. The library is not
        // called then, so its current document stays as it was. A null name does reach the
        // library, as NULL.
        long code = kBadName;
        if (HostPathToAnsi(sFilename, path, isNull))
            code = (long)::Load(isNull ? NULL : path.c_str());
        // The result argument is optional, and leaving it out does not stop the load.
        if (pnResult != NULL)
            *pnResult = code;
        return S_OK;
    }
    // The :: matters in these methods, since the member hides the library's function. A plain
    // Close() here would call itself without end.
    STDMETHOD(Close)()
    {
        ::Close();
        return S_OK;
    }
    STDMETHOD(GetNumPages)(long* pnPages, long* pbSuccess)
    {
        if (pnPages == NULL)
            return E_POINTER;
        // The library writes the count straight into the host's variable, so that pointer is
        // required while the success flag may be missing.
        long ok = (long)::GetNumPages(pnPages);
        if (pbSuccess != NULL)
            *pbSuccess = ok;
        return S_OK;
    }
    // The handle comes before the page number here, while GetPageDIB takes the page first.
    STDMETHOD(GetThumbnailHDIB)(long* phDIB, long nPage, long* pnResult)
    {
        if (phDIB == NULL)
            return E_POINTER;
        // Starting from NULL means the host gets 0, not a stray value, if the library sets no
        // handle.
        HGLOBAL h = NULL;
        long code = (long)::GetThumbnailHDIB(&h, (int)nPage);
        *phDIB = (long)(LONG_PTR)h;
        if (pnResult != NULL)
            *pnResult = code;
        return S_OK;
    }
    STDMETHOD(GetPageDIB)(long nPage, long* phDIB, long* pnResult)
    {
        if (phDIB == NULL)
            return E_POINTER;
        // As with the thumbnail, the handle goes to the host as a plain long and is not freed
        // here.
        HGLOBAL h = NULL;
        long code = (long)::GetPageDIB((int)nPage, &h);
        *phDIB = (long)(LONG_PTR)h;
        if (pnResult != NULL)
            *pnResult = code;
        return S_OK;
    }
};

// _Module finds the class factory and the registration data through this map, so a class missing
// from it could not be created by its CLSID.
BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_DQuireControl, CDQuireControl)
END_OBJECT_MAP()

_ATL_OBJMAP_ENTRY* ServerObjectMap()
{
    return ObjectMap;
}

// DllMain passes the address of this GUID to _Module.Init, so the reference must be to a lasting
// object and not a temporary.
const GUID& ServerLibid()
{
    return LIBID_QUIRECONTROLLib;
}
