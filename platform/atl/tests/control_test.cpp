// ActiveX controls on the component layer: a control of the test's own,
// persisted to streams, storages and property bags, drawn through its view
// and data objects, activated by a container of the test's own and by the
// platform's control hosting (windowed and windowless), with its property
// notifications, events, pages and class information.
#include <atlbase.h>

// Defined before atlctl.h and atlhost.h, whose code refers to the module by this name.
CComModule _Module;

#include <atlctl.h>
#include <atlhost.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testcontrol.h"

namespace {

// Read by the control's constructor, so a test must set it before it calls NewControl; a control
// that already exists does not notice a change. SetUp puts it back to false.
bool g_windowOnly = false;

// Two property pages (only named, never shown).
const CLSID CLSID_ColourPage = {0x5e1c2a10, 0x7d3b, 0x4c11, {0x9a, 0x2e, 0x44, 0x10, 0x8c, 0x3f, 0x21, 0x01}};
const CLSID CLSID_FontPage = {0x5e1c2a10, 0x7d3b, 0x4c11, {0x9a, 0x2e, 0x44, 0x10, 0x8c, 0x3f, 0x21, 0x02}};

// The Impl bases each supply an interface on top of the state kept by CComControl, and the maps
// tie them together. The property map serves the stream, storage and property bag alike and also
// yields the list of pages. The message map gets its messages from the control's own window or,
// when it has none, from the host. The order of the property map is the order of the data in a
// saved stream, so moving an entry changes the format the tests check.
class ATL_NO_VTABLE CTestControl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CTestControl, &CLSID_TestControl>,
      public CComControl<CTestControl>,
      public IDispatchImpl<ITestControl, &IID_ITestControl, &LIBID_QuireAtlControlTestLib>,
      public IPersistStreamInitImpl<CTestControl>,
      public IPersistStorageImpl<CTestControl>,
      public IPersistPropertyBagImpl<CTestControl>,
      public IOleControlImpl<CTestControl>,
      public IOleObjectImpl<CTestControl>,
      public IOleInPlaceActiveObjectImpl<CTestControl>,
      public IViewObjectExImpl<CTestControl>,
      public IOleInPlaceObjectWindowlessImpl<CTestControl>,
      public IConnectionPointContainerImpl<CTestControl>,
      public ISpecifyPropertyPagesImpl<CTestControl>,
      public IQuickActivateImpl<CTestControl>,
      public IDataObjectImpl<CTestControl>,
      public IProvideClassInfo2Impl<&CLSID_TestControl, &DIID__ITestControlEvents,
                                    &LIBID_QuireAtlControlTestLib>,
      public IPropertyNotifySinkCP<CTestControl>,
      public IConnectionPointImpl<CTestControl, &DIID__ITestControlEvents>
{
public:
    // The caption starts out null and the extent is left to the base class, which the tests expect
    // to begin at two inches.
    CTestControl() : m_colour(RGB(0, 128, 0)), m_count(0) { m_bWindowOnly = g_windowOnly; }

    // The control is created directly by the tests and needs no registration. The view status
    // below promises an opaque, solid background, which OnDraw keeps by filling the whole of its
    // bounds.
    DECLARE_NO_REGISTRY()
    DECLARE_VIEW_STATUS(VIEWSTATUS_SOLIDBKGND | VIEWSTATUS_OPAQUE)

    BEGIN_COM_MAP(CTestControl)
        COM_INTERFACE_ENTRY(ITestControl)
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
        COM_INTERFACE_ENTRY(IPersistStorage)
        COM_INTERFACE_ENTRY(IPersistPropertyBag)
        COM_INTERFACE_ENTRY(IConnectionPointContainer)
        COM_INTERFACE_ENTRY(ISpecifyPropertyPages)
        COM_INTERFACE_ENTRY(IQuickActivate)
        COM_INTERFACE_ENTRY(IDataObject)
        COM_INTERFACE_ENTRY(IProvideClassInfo)
        COM_INTERFACE_ENTRY(IProvideClassInfo2)
    END_COM_MAP()

    BEGIN_PROP_MAP(CTestControl)
        PROP_DATA_ENTRY("_cx", m_sizeExtent.cx, VT_UI4)
        PROP_DATA_ENTRY("_cy", m_sizeExtent.cy, VT_UI4)
        PROP_ENTRY("Colour", 1, CLSID_ColourPage)
        PROP_ENTRY("Caption", 2, CLSID_NULL)
        PROP_DATA_ENTRY("Count", m_count, VT_I4)
        PROP_PAGE(CLSID_FontPage)
    END_PROP_MAP()

    BEGIN_CONNECTION_POINT_MAP(CTestControl)
        CONNECTION_POINT_ENTRY(IID_IPropertyNotifySink)
        CONNECTION_POINT_ENTRY(DIID__ITestControlEvents)
    END_CONNECTION_POINT_MAP()

    BEGIN_MSG_MAP(CTestControl)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        CHAIN_MSG_MAP(CComControl<CTestControl>)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    HRESULT OnDraw(ATL_DRAWINFO& di)
    {
        // The bounds arrive as a RECTL, while FillRect wants a RECT, so they are copied member by
        // member. The copy is also kept in m_lastBounds, where a test compares it with the
        // rectangle it passed to Draw.
        RECT rc = {di.prcBounds->left, di.prcBounds->top, di.prcBounds->right, di.prcBounds->bottom};
        HBRUSH brush = CreateSolidBrush(m_colour);
        FillRect(di.hdcDraw, &rc, brush);
        DeleteObject(brush);
        ++m_draws;
        m_lastBounds = rc;
        return S_OK;
    }

    // Raises event 2 with the click position. The arguments are given in reading order, x then y:
    // a click at (12, 34) reaches the sink as {2, 12, 34} once it has read its argument array from
    // the end. The casts to short keep negative coordinates negative, so a low word of 0xFFFF
    // becomes -1.
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
    {
        VARIANT args[2];
        args[0].vt = args[1].vt = VT_I4;
        args[0].lVal = (short)LOWORD(lParam);
        args[1].lVal = (short)HIWORD(lParam);
        Fire(2, args, 2);
        // Leaves the message unhandled so that the chained CComControl map sees it too.
        bHandled = FALSE;  // activation still happens
        return 0;
    }

    // Both events go through here, so that one check covers them. While the freeze count is above
    // zero an event is dropped, not stored for later.
    void Fire(DISPID dispid, VARIANT* args, UINT n)
    {
        if (m_nFreezeEvents == 0)
            IConnectionPointImpl<CTestControl, &DIID__ITestControlEvents>::FireDispatch(dispid, args, n);
    }

    STDMETHOD(get_Colour)(OLE_COLOR* colour)
    {
        if (colour == NULL)
            return E_POINTER;
        *colour = m_colour;
        return S_OK;
    }
    // The order matters. The sinks are asked first and may veto, in which case nothing has changed
    // yet; the change notices go out only after the new value is in place, so a sink that reads
    // the property back sees it. S_FALSE counts as success for SUCCEEDED, so a caller that cares
    // about a veto must compare for it.
    STDMETHOD(put_Colour)(OLE_COLOR colour)
    {
        if (FireOnRequestEdit(1) == S_FALSE)
            return S_FALSE;
        m_colour = colour;
        SetDirty(TRUE);
        FireOnChanged(1);
        FireViewChange();
        return S_OK;
    }
    // Returns a copy that the caller has to free.
    STDMETHOD(get_Caption)(BSTR* caption)
    {
        if (caption == NULL)
            return E_POINTER;
        *caption = m_caption.Copy();
        return S_OK;
    }
    // Takes a copy of the text, so the caller keeps its own string. Unlike put_Colour it asks no
    // sink and raises no notification; it only marks the control as dirty.
    STDMETHOD(put_Caption)(BSTR caption)
    {
        m_caption = caption;
        SetDirty(TRUE);
        return S_OK;
    }
    STDMETHOD(Ping)(long n)
    {
        // Counts before raising the event, so a call made while events are frozen is counted as
        // well. The count is saved with the other properties, which gives the tests a member that
        // only calls to Ping or a load can change.
        ++m_count;
        VARIANT arg;
        arg.vt = VT_I4;
        arg.lVal = n;
        Fire(1, &arg, 1);
        return S_OK;
    }

    OLE_COLOR m_colour;
    CComBSTR m_caption;
    long m_count;
    // The draw count and the last bounds are there for the tests to inspect and are not in the
    // property map, so they are never saved.
    int m_draws = 0;
    RECT m_lastBounds = {0, 0, 0, 0};
};

// Gives an empty pointer both for a null argument and for an interface the object does not offer.
// The result owns its reference; used as a temporary, it releases it at the end of the full
// expression, after the call made through it.
template <class I>
CComPtr<I> Query(IUnknown* p)
{
    CComPtr<I> q;
    if (p != NULL)
        p->QueryInterface(__uuidof(I), (void**)&q);
    return q;
}

// A new control (the test holds the only reference).
CComPtr<ITestControl> NewControl(CTestControl** ppObject = NULL)
{
    // The new object has a count of 0, and the smart pointer adds the first reference. The raw
    // pointer handed out through ppObject is not counted: it is good only as long as the caller
    // keeps the returned pointer or another reference.
    CComObject<CTestControl>* p = NULL;
    EXPECT_EQ(S_OK, CComObject<CTestControl>::CreateInstance(&p));
    CComPtr<ITestControl> c(p);
    if (ppObject != NULL)
        *ppObject = p;
    return c;
}

// Counts what arrives: events (dispatch), property notifications, view
// changes.
class CSink : public IDispatch, public IPropertyNotifySink, public IAdviseSink
{
public:
    std::vector<std::vector<long>> events;  // dispid then arguments
    std::vector<DISPID> changed, requested;
    int viewChanges = 0;
    bool refuseEdits = false;
    // Starts at 1 for the test itself, which keeps the sink on the stack. Release never deletes,
    // so a test can read afterwards whether the control gave everything back.
    LONG refs = 1;

    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = NULL;
        // The event interface is a dispatch interface without methods of its own in the vtable, so
        // its id is answered with the plain IDispatch pointer.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)
            || IsEqualIID(iid, DIID__ITestControlEvents))
            *ppv = static_cast<IDispatch*>(this);
        else if (IsEqualIID(iid, IID_IPropertyNotifySink))
            *ppv = static_cast<IPropertyNotifySink*>(this);
        else if (IsEqualIID(iid, IID_IAdviseSink))
            *ppv = static_cast<IAdviseSink*>(this);
        if (*ppv == NULL)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)++refs; }
    STDMETHODIMP_(ULONG) Release() override { return (ULONG)--refs; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override
    {
        // Makes a vector with one element, the dispatch id. The arguments follow it in reading
        // order, since a dispatch call delivers them reversed: Ping(42) is recorded as {1, 42}.
        // The values are read as long without a look at their type, which suits the VT_I4
        // arguments this control sends.
        std::vector<long> e(1, id);
        for (UINT i = p->cArgs; i > 0; --i)  // last argument first
            e.push_back(p->rgvarg[i - 1].lVal);
        events.push_back(e);
        return S_OK;
    }
    STDMETHODIMP OnChanged(DISPID id) override
    {
        changed.push_back(id);
        return S_OK;
    }
    STDMETHODIMP OnRequestEdit(DISPID id) override
    {
        // The request is recorded even when it is refused, so a test can tell being asked from
        // agreeing.
        requested.push_back(id);
        return refuseEdits ? S_FALSE : S_OK;
    }
    STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    STDMETHODIMP_(void) OnViewChange(DWORD, LONG) override { ++viewChanges; }
    STDMETHODIMP_(void) OnRename(IMoniker*) override {}
    STDMETHODIMP_(void) OnSave() override {}
    STDMETHODIMP_(void) OnClose() override {}
    virtual ~CSink() {}
};

// OLE is started before the module and stopped after it, because Term may still have COM objects
// to release. The smart pointers in a test body are gone by then, as they are destroyed when the
// body returns.
class ControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(OleInitialize(NULL));
        // There is no object map, since no class factory is needed. The library id tells the
        // module which type library is its own, and that is where dispatch and class information
        // come from.
        _Module.Init(NULL, GetModuleHandle(NULL), &LIBID_QuireAtlControlTestLib);
        g_windowOnly = false;
    }
    void TearDown() override
    {
        _Module.Term();
        OleUninitialize();
    }
};

// A stream in memory, read from the start.
CComPtr<IStream> MemoryStream(const std::vector<BYTE>& bytes)
{
    // With NULL and TRUE the stream allocates its memory and frees it with its last reference.
    // Writing leaves the position at the end, so it is moved back to the start for the reader.
    CComPtr<IStream> s;
    CreateStreamOnHGlobal(NULL, TRUE, &s);
    ULONG written = 0;
    if (!bytes.empty())
        s->Write(bytes.data(), (ULONG)bytes.size(), &written);
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, NULL);
    return s;
}

// Returns the whole content whatever the current position is, and leaves the position at the end.
// STATFLAG_NONAME spares the caller a name string that would have to be freed.
std::vector<BYTE> StreamBytes(IStream* s)
{
    STATSTG stat;
    s->Stat(&stat, STATFLAG_NONAME);
    std::vector<BYTE> bytes((size_t)stat.cbSize.QuadPart);
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, NULL);
    ULONG read = 0;
    if (!bytes.empty())
        s->Read(bytes.data(), (ULONG)bytes.size(), &read);
    return bytes;
}

TEST_F(ControlTest, PropertiesGoThroughAStreamAndBack)
{
    CTestControl* a = NULL;
    CComPtr<ITestControl> ca = NewControl(&a);
    ca->put_Colour(RGB(1, 2, 3));
    ca->put_Caption(CComBSTR(L"caption"));
    // Two calls make m_count 2, the value the second control must show after loading.
    ca->Ping(0);
    ca->Ping(0);
    a->m_sizeExtent.cx = 1234;
    CComPtr<IPersistStreamInit> pa = Query<IPersistStreamInit>(ca);
    EXPECT_EQ(S_OK, pa->IsDirty());
    CComPtr<IStream> stream = MemoryStream({});
    // TRUE asks Save to clear the dirty flag, which the next line checks.
    ASSERT_EQ(S_OK, pa->Save(stream, TRUE));
    EXPECT_EQ(S_FALSE, pa->IsDirty());
    std::vector<BYTE> bytes = StreamBytes(stream);
    // Version, the extent, the colour (VT_I4 and 4 bytes), the caption
    // (VT_BSTR, a byte count with the terminator, the characters), the count.
    ASSERT_EQ(4u + 8 + (2 + 4) + (2 + 4 + 16) + 4, bytes.size());
    // The whole stream has 44 bytes. The version stands at offset 0 and the horizontal extent at
    // offset 4. Entries tied to a data member are stored without a type, while the colour and the
    // caption each carry a two-byte type in front.
    EXPECT_EQ(0x0300u, *(DWORD*)&bytes[0]);
    EXPECT_EQ(1234u, *(DWORD*)&bytes[4]);

    CTestControl* b = NULL;
    CComPtr<ITestControl> cb = NewControl(&b);
    CComPtr<IPersistStreamInit> pb = Query<IPersistStreamInit>(cb);
    EXPECT_EQ(S_OK, pb->InitNew());
    ASSERT_EQ(S_OK, pb->Load(MemoryStream(bytes)));
    EXPECT_EQ(RGB(1, 2, 3), b->m_colour);
    EXPECT_STREQ(L"caption", b->m_caption);
    EXPECT_EQ(2, b->m_count);
    EXPECT_EQ(1234, b->m_sizeExtent.cx);
    // Loading leaves the control clean although it has just changed its properties; otherwise a
    // container would offer to save what it had only read.
    EXPECT_EQ(S_FALSE, pb->IsDirty());
    CLSID clsid;
    EXPECT_EQ(S_OK, pb->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_TestControl, clsid));
}

// Damaged streams fail and change nothing.
TEST_F(ControlTest, ADamagedStreamIsRefusedWhole)
{
    CComPtr<ITestControl> source = NewControl();
    source->put_Caption(CComBSTR(L"caption"));
    CComPtr<IStream> stream = MemoryStream({});
    ASSERT_EQ(S_OK, Query<IPersistStreamInit>(source)->Save(stream, FALSE));
    const std::vector<BYTE> good = StreamBytes(stream);

    struct Case
    {
        const char* what;
        std::vector<BYTE> bytes;
    };
    std::vector<Case> cases;
    // With the 44-byte stream of this caption the cuts fall at telling places: nothing at all,
    // inside the version, inside the extent, just behind the colour's type, one byte before the
    // end of the caption and one byte before the end of the count.
    for (size_t n : {size_t(0), size_t(3), size_t(8), size_t(14), good.size() - 5, good.size() - 1})
        cases.push_back({"cut short", std::vector<BYTE>(good.begin(), good.begin() + n)});
    std::vector<BYTE> newer = good;
    // The version is stored low byte first, so changing its second byte turns 0x0300 into 0x0400.
    newer[1] = 0x04;  // a later version of the layer
    cases.push_back({"a newer version", newer});
    // The length of the caption stands at offset 20: 4 for the version, 8 for the extent, 6 for
    // the colour and 2 for the caption's type.
    std::vector<BYTE> longString = good;
    *(DWORD*)&longString[4 + 8 + 6 + 2] = 0x7FFFFFF0;  // a caption longer than the stream
    cases.push_back({"a string longer than the stream", longString});
    // The right length is 16 bytes for eight characters with the terminator; an odd number cannot
    // be a whole count of two-byte characters.
    std::vector<BYTE> oddString = good;
    *(DWORD*)&oddString[4 + 8 + 6 + 2] = 15;  // half a character
    cases.push_back({"half a character", oddString});
    // Offset 12 is the type in front of the colour.
    std::vector<BYTE> badType = good;
    *(WORD*)&badType[4 + 8] = VT_RECORD;
    cases.push_back({"a type a stream cannot hold", badType});

    // Each case gets a new control with values unlike those in the stream. The last cut fails only
    // at the count, after the extent, the colour and the caption could already be read, so a load
    // that stored values as it went along would be caught here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestControl* target = NULL;
        CComPtr<ITestControl> t = NewControl(&target);
        t->put_Colour(RGB(9, 9, 9));
        t->put_Caption(CComBSTR(L"before"));
        target->m_sizeExtent.cx = 77;
        EXPECT_TRUE(FAILED(Query<IPersistStreamInit>(t)->Load(MemoryStream(c.bytes))));
        EXPECT_EQ(RGB(9, 9, 9), target->m_colour);
        EXPECT_STREQ(L"before", target->m_caption);
        EXPECT_EQ(77, target->m_sizeExtent.cx);
    }
}

TEST_F(ControlTest, PropertiesInAStorage)
{
    CComPtr<ITestControl> a = NewControl();
    a->put_Colour(RGB(200, 100, 50));
    // The storage lives in memory on top of the lock bytes, so the test touches no file.
    CComPtr<ILockBytes> bytes;
    ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(NULL, TRUE, &bytes));
    CComPtr<IStorage> storage;
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage));
    CComPtr<IPersistStorage> pa = Query<IPersistStorage>(a);
    EXPECT_EQ(S_OK, pa->IsDirty());
    ASSERT_EQ(S_OK, pa->Save(storage, TRUE));
    EXPECT_EQ(S_OK, pa->SaveCompleted(NULL));
    EXPECT_EQ(S_FALSE, pa->IsDirty());
    CComPtr<IStream> contents;
    EXPECT_EQ(S_OK, storage->OpenStream(L"Contents", NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &contents));
    // The stream was opened for exclusive use and must be closed before Load can open it again.
    contents.Release();

    CTestControl* b = NULL;
    CComPtr<ITestControl> cb = NewControl(&b);
    ASSERT_EQ(S_OK, Query<IPersistStorage>(cb)->Load(storage));
    EXPECT_EQ(RGB(200, 100, 50), b->m_colour);
    // A storage without the stream is refused.
    CComPtr<IStorage> empty;
    // A new storage inside the first one, with no Contents stream in it.
    ASSERT_EQ(S_OK, storage->CreateStorage(L"empty", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &empty));
    EXPECT_TRUE(FAILED(Query<IPersistStorage>(cb)->Load(empty)));
    EXPECT_EQ(E_POINTER, Query<IPersistStorage>(cb)->Load(NULL));
}

// A property bag of the test's own: names to values, read as the type asked.
class CBag : public IPropertyBag
{
public:
    std::map<std::wstring, CComVariant> values;
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyBag)) ? this : NULL;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The counts are fixed numbers because the bag lives on the stack. QueryInterface can
    // therefore hand out the object without adding a reference.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Read(LPCOLESTR name, VARIANT* var, IErrorLog*) override
    {
        auto it = values.find(name);
        if (it == values.end())
            return E_INVALIDARG;
        // On entry the variant's type says what the caller wants. It has to be saved before
        // VariantClear, which resets it to VT_EMPTY. With VT_EMPTY the stored value is handed over
        // as it is; otherwise it is converted, so the text "12" asked for as VT_I4 becomes 12,
        // while "twelve" makes the read fail.
        VARTYPE want = var->vt;
        VariantClear(var);
        if (want == VT_EMPTY)
            return VariantCopy(var, &it->second);
        return VariantChangeType(var, &it->second, 0, want);
    }
    STDMETHODIMP Write(LPCOLESTR name, VARIANT* var) override
    {
        values[name] = *var;
        return S_OK;
    }
    virtual ~CBag() {}
};

TEST_F(ControlTest, PropertiesInAPropertyBag)
{
    CComPtr<ITestControl> a = NewControl();
    a->put_Colour(RGB(10, 20, 30));
    a->put_Caption(CComBSTR(L"bagged"));
    a->Ping(0);
    CBag bag;
    ASSERT_EQ(S_OK, Query<IPersistPropertyBag>(a)->Save(&bag, TRUE, TRUE));
    // The two extents, the colour, the caption and the count; the entry that only names a page
    // saves nothing.
    ASSERT_EQ(5u, bag.values.size());
    EXPECT_EQ((long)RGB(10, 20, 30), bag.values[L"Colour"].lVal);
    EXPECT_EQ(VT_BSTR, bag.values[L"Caption"].vt);
    EXPECT_EQ(1, bag.values[L"Count"].lVal);

    // Values of another type are converted; missing ones keep their value.
    bag.values[L"Count"] = CComVariant(L"12");
    // Without this name Read returns E_INVALIDARG, which Load must take as a missing property and
    // not as a failure.
    bag.values.erase(L"Caption");
    CTestControl* b = NULL;
    CComPtr<ITestControl> cb = NewControl(&b);
    cb->put_Caption(CComBSTR(L"kept"));
    ASSERT_EQ(S_OK, Query<IPersistPropertyBag>(cb)->Load(&bag, NULL));
    EXPECT_EQ(RGB(10, 20, 30), b->m_colour);
    EXPECT_EQ(12, b->m_count);
    EXPECT_STREQ(L"kept", b->m_caption);
    // A value that cannot become the property's type is an error.
    bag.values[L"Count"] = CComVariant(L"twelve");
    EXPECT_TRUE(FAILED(Query<IPersistPropertyBag>(cb)->Load(&bag, NULL)));
}

// Draws a view object into a 24-bit memory bitmap of w x h.
COLORREF DrawnPixel(IViewObject* view, int w, int h, int x, int y, LPCRECTL bounds)
{
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    // The bitmap is made to match the screen and not the memory DC, because a new memory DC starts
    // with a monochrome bitmap and would yield another monochrome one.
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    // A white ground makes it visible when the control paints outside its bounds.
    PatBlt(mem, 0, 0, w, h, WHITENESS);
    EXPECT_EQ(S_OK, view->Draw(DVASPECT_CONTENT, -1, NULL, NULL, NULL, mem, bounds, NULL, NULL, 0));
    COLORREF c = GetPixel(mem, x, y);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
    return c;
}

TEST_F(ControlTest, ViewAndDataObjectsDrawTheControl)
{
    CTestControl* obj = NULL;
    CComPtr<ITestControl> c = NewControl(&obj);
    c->put_Colour(RGB(255, 0, 0));
    CComPtr<IViewObjectEx> view = Query<IViewObjectEx>(c);
    RECTL bounds = {10, 10, 60, 40};
    // The point (30, 20) lies inside the bounds and takes the control's colour; (5, 5) lies
    // outside and must stay white.
    EXPECT_EQ(RGB(255, 0, 0), DrawnPixel(view, 80, 50, 30, 20, &bounds));
    EXPECT_EQ(RGB(255, 255, 255), DrawnPixel(view, 80, 50, 5, 5, &bounds));
    // The bounds reach OnDraw in device units of the DC.
    RECT expected = {10, 10, 60, 40};
    EXPECT_TRUE(EqualRect(&expected, &obj->m_lastBounds));
    // Without bounds a windowed (or inactive) control cannot draw.
    HDC dc = GetDC(NULL);
    EXPECT_EQ(E_INVALIDARG, view->Draw(DVASPECT_CONTENT, -1, NULL, NULL, NULL, dc, NULL, NULL, NULL, 0));
    ReleaseDC(NULL, dc);

    DWORD status = 0;
    EXPECT_EQ(S_OK, view->GetViewStatus(&status));
    EXPECT_EQ((DWORD)(VIEWSTATUS_SOLIDBKGND | VIEWSTATUS_OPAQUE), status);
    // The hit test depends only on the rectangle passed in, not on where the control was last
    // drawn: x = 50 is within 0 to 100, x = 150 is not.
    RECT rc = {0, 0, 100, 100};
    DWORD hit = 0;
    POINT in = {50, 50}, out = {150, 50};
    EXPECT_EQ(S_OK, view->QueryHitPoint(DVASPECT_CONTENT, &rc, in, 0, &hit));
    EXPECT_EQ((DWORD)HITRESULT_HIT, hit);
    EXPECT_EQ(S_OK, view->QueryHitPoint(DVASPECT_CONTENT, &rc, out, 0, &hit));
    EXPECT_EQ((DWORD)HITRESULT_OUTSIDE, hit);
    SIZEL size;
    EXPECT_EQ(S_OK, view->GetExtent(DVASPECT_CONTENT, -1, NULL, &size));
    EXPECT_EQ(5080, size.cx);  // two inches in HIMETRIC until told otherwise
    EXPECT_EQ(DV_E_DVASPECT, view->GetExtent(DVASPECT_ICON, -1, NULL, &size));

    // The data object's picture is a metafile of the same drawing.
    CComPtr<IDataObject> data = Query<IDataObject>(c);
    FORMATETC fmt = {CF_METAFILEPICT, NULL, DVASPECT_CONTENT, -1, TYMED_MFPICT};
    EXPECT_EQ(S_OK, data->QueryGetData(&fmt));
    STGMEDIUM medium;
    ASSERT_EQ(S_OK, data->GetData(&fmt, &medium));
    ASSERT_EQ((DWORD)TYMED_MFPICT, medium.tymed);
    // The medium holds a global memory handle to a METAFILEPICT, which has to be locked for
    // reading and unlocked before the medium is released.
    METAFILEPICT* pict = (METAFILEPICT*)GlobalLock(medium.hMetaFilePict);
    EXPECT_EQ(MM_ANISOTROPIC, pict->mm);
    EXPECT_EQ(5080, pict->xExt);
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 100, 100);
    HGDIOBJ old = SelectObject(mem, bmp);
    PatBlt(mem, 0, 0, 100, 100, WHITENESS);
    // The metafile carries no size in pixels. In anisotropic mode the viewport extent stretches it
    // over the 100 by 100 bitmap, so the middle pixel must have the control's colour. MM_TEXT is
    // set again because GetPixel takes logical coordinates, which then equal pixels.
    SetMapMode(mem, MM_ANISOTROPIC);
    SetViewportExtEx(mem, 100, 100, NULL);
    PlayMetaFile(mem, pict->hMF);
    SetMapMode(mem, MM_TEXT);
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(mem, 50, 50));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
    GlobalUnlock(medium.hMetaFilePict);
    ReleaseStgMedium(&medium);
    // QueryGetData and GetData must agree that a format is not offered, or a caller that asks
    // first would be misled.
    FORMATETC dib = {CF_DIB, NULL, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(DV_E_FORMATETC, data->QueryGetData(&dib));
    EXPECT_EQ(DV_E_FORMATETC, data->GetData(&dib, &medium));
}

TEST_F(ControlTest, PropertyNotificationsAndEvents)
{
    CComPtr<ITestControl> c = NewControl();
    CComPtr<IConnectionPointContainer> cpc = Query<IConnectionPointContainer>(c);
    CComPtr<IConnectionPoint> notify, events;
    ASSERT_EQ(S_OK, cpc->FindConnectionPoint(IID_IPropertyNotifySink, &notify));
    ASSERT_EQ(S_OK, cpc->FindConnectionPoint(DIID__ITestControlEvents, &events));
    CSink a, b;
    DWORD na = 0, ea = 0, eb = 0;
    // The cast chooses one of the sink's three IUnknown bases. The connection point then queries
    // for the interface it needs, so the same pointer serves for notifications and for events.
    ASSERT_EQ(S_OK, notify->Advise(static_cast<IDispatch*>(&a), &na));
    ASSERT_EQ(S_OK, events->Advise(static_cast<IDispatch*>(&a), &ea));
    ASSERT_EQ(S_OK, events->Advise(static_cast<IDispatch*>(&b), &eb));
    EXPECT_NE(ea, eb);

    c->put_Colour(RGB(1, 1, 1));
    EXPECT_EQ(std::vector<DISPID>{1}, a.requested);
    EXPECT_EQ(std::vector<DISPID>{1}, a.changed);
    c->Ping(42);
    ASSERT_EQ(1u, a.events.size());
    EXPECT_EQ((std::vector<long>{1, 42}), a.events[0]);
    EXPECT_EQ(a.events, b.events);

    // A sink may refuse an edit; a frozen control holds its events back.
    a.refuseEdits = true;
    // The refused edit leaves the colour at its first value and adds no change notice, so the list
    // of changes still has one entry.
    EXPECT_EQ(S_FALSE, c->put_Colour(RGB(2, 2, 2)));
    OLE_COLOR colour = 0;
    c->get_Colour(&colour);
    EXPECT_EQ(RGB(1, 1, 1), colour);
    EXPECT_EQ(1u, a.changed.size());
    CComPtr<IOleControl> ctl = Query<IOleControl>(c);
    // Freezing is counted. After two freezes and one thaw the control is still frozen, so Ping(1)
    // and Ping(2) are lost and Ping(3) is the second event the sink records.
    ctl->FreezeEvents(TRUE);
    ctl->FreezeEvents(TRUE);
    c->Ping(1);
    ctl->FreezeEvents(FALSE);
    c->Ping(2);
    ctl->FreezeEvents(FALSE);
    c->Ping(3);
    ASSERT_EQ(2u, a.events.size());
    EXPECT_EQ(3, a.events[1][1]);

    // After Unadvise a sink hears nothing; the others go on.
    EXPECT_EQ(S_OK, events->Unadvise(ea));
    c->Ping(4);
    EXPECT_EQ(2u, a.events.size());
    EXPECT_EQ(4, b.events.back()[1]);
    // Cookies stay valid when earlier sinks leave; a freed slot is reused.
    DWORD again = 0;
    EXPECT_EQ(S_OK, events->Advise(static_cast<IDispatch*>(&a), &again));
    // The slot freed by the first sink is taken again, so the new cookie equals the old one. The
    // second sink's cookie still works afterwards.
    EXPECT_EQ(ea, again);
    EXPECT_EQ(S_OK, events->Unadvise(eb));
    EXPECT_EQ(S_OK, events->Unadvise(again));
    EXPECT_EQ(S_OK, notify->Unadvise(na));
    // Both sinks are back to the test's own reference, so queries, connections and calls have
    // returned all of theirs. The sinks must be disconnected before they go out of scope.
    EXPECT_EQ(1, a.refs);
    EXPECT_EQ(1, b.refs);

    // Enumerations are snapshots that hold their items.
    CComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(S_OK, cpc->EnumConnectionPoints(&points));
    IConnectionPoint* list[3] = {};
    ULONG fetched = 0;
    // Three are asked for and only two exist, so Next delivers both and says S_FALSE.
    EXPECT_EQ(S_FALSE, points->Next(3, list, &fetched));
    EXPECT_EQ(2u, fetched);
    CComPtr<IEnumConnectionPoints> clone;
    EXPECT_EQ(S_OK, points->Reset());
    // The clone takes over the position as well: after skipping one, its first item is the second
    // of the list.
    EXPECT_EQ(S_OK, points->Skip(1));
    EXPECT_EQ(S_OK, points->Clone(&clone));
    IConnectionPoint* second = NULL;
    EXPECT_EQ(S_OK, clone->Next(1, &second, NULL));
    EXPECT_EQ(list[1], second);
    second->Release();
    // Each pointer fetched carries a reference that belongs to the test.
    list[0]->Release();
    list[1]->Release();
    // The fetched count may be left out only when exactly one item is asked for.
    EXPECT_EQ(E_POINTER, points->Next(2, list, NULL));
}

// A container of the test's own hands the control its site, sinks and
// ambient properties in one call.
class CSite : public IOleClientSite, public IDispatch
{
public:
    bool userMode = true;
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = NULL;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
            *ppv = static_cast<IOleClientSite*>(this);
        else if (IsEqualIID(iid, IID_IDispatch))
            *ppv = static_cast<IDispatch*>(this);
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // Nothing is counted, as the site lives on the stack of the test; QueryInterface relies on
    // that and adds no reference.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SaveObject() override { return S_OK; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Ambient properties: user mode and a back colour.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        if (id == DISPID_AMBIENT_USERMODE) {
            result->vt = VT_BOOL;
            result->boolVal = userMode ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        if (id == DISPID_AMBIENT_BACKCOLOR) {
            result->vt = VT_I4;
            result->lVal = RGB(7, 8, 9);
            return S_OK;
        }
        // Other ambient properties, such as the display name, are reported as missing, and the
        // control must pass that answer on to its caller.
        return DISP_E_MEMBERNOTFOUND;
    }
    virtual ~CSite() {}
};

TEST_F(ControlTest, QuickActivationConnectsEverythingAtOnce)
{
    CTestControl* obj = NULL;
    CComPtr<ITestControl> c = NewControl(&obj);
    CSite site;
    CSink sink;
    QACONTAINER cont;
    memset(&cont, 0, sizeof cont);
    // The size field tells the control how much of the structure the container filled in; further
    // down it is set to 8 to make the call fail.
    cont.cbSize = sizeof cont;
    cont.pClientSite = &site;
    // Only the plain advise sink's methods are called.
    cont.pAdviseSink = (IAdviseSinkEx*)static_cast<IAdviseSink*>(&sink);
    cont.pPropertyNotifySink = &sink;
    cont.pUnkEventSink = static_cast<IDispatch*>(&sink);
    QACONTROL ctl;
    memset(&ctl, 0, sizeof ctl);
    ctl.cbSize = sizeof ctl;
    CComPtr<IQuickActivate> qa = Query<IQuickActivate>(c);
    // One call sets the site, connects the three sinks and reads the view status. The cookies come
    // back in the control's structure so that the container can disconnect the sinks later.
    ASSERT_EQ(S_OK, qa->QuickActivate(&cont, &ctl));
    EXPECT_NE(0u, ctl.dwEventCookie);
    EXPECT_NE(0u, ctl.dwPropNotifyCookie);
    EXPECT_EQ((DWORD)(VIEWSTATUS_SOLIDBKGND | VIEWSTATUS_OPAQUE), ctl.dwViewStatus);

    CComPtr<IOleClientSite> got;
    EXPECT_EQ(S_OK, Query<IOleObject>(c)->GetClientSite(&got));
    EXPECT_EQ(static_cast<IOleClientSite*>(&site), got.p);
    OLE_COLOR back = 0;
    // The ambient values are fetched through the IDispatch of the site that the control has just
    // been given.
    EXPECT_EQ(S_OK, obj->GetAmbientBackColor(back));
    EXPECT_EQ(RGB(7, 8, 9), back);
    BOOL userMode = FALSE;
    EXPECT_EQ(S_OK, obj->GetAmbientUserMode(userMode));
    EXPECT_TRUE(userMode);
    BSTR name = NULL;
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, obj->GetAmbientDisplayName(name));

    // Not active in place: a change of view goes to the advise sink.
    c->put_Colour(RGB(3, 3, 3));
    EXPECT_EQ(1, sink.viewChanges);
    EXPECT_EQ(1u, sink.changed.size());
    c->Ping(5);
    EXPECT_EQ(1u, sink.events.size());
    SIZEL extent = {100, 50};
    EXPECT_EQ(S_OK, qa->SetContentExtent(&extent));
    SIZEL back2 = {0, 0};
    EXPECT_EQ(S_OK, qa->GetContentExtent(&back2));
    EXPECT_EQ(100, back2.cx);

    // A container structure too small for the sinks is refused.
    cont.cbSize = 8;
    EXPECT_EQ(E_INVALIDARG, qa->QuickActivate(&cont, &ctl));
    EXPECT_EQ(E_POINTER, qa->QuickActivate(NULL, &ctl));
    Query<IOleObject>(c)->Close(OLECLOSE_NOSAVE);
    // The site is declared after the control's pointer and so is destroyed before it. The control
    // must have let go of the site by then.
    Query<IOleObject>(c)->SetClientSite(NULL);
    EXPECT_EQ(S_OK, Query<IConnectionPointContainer>(c) ? S_OK : E_FAIL);
}

TEST_F(ControlTest, ObjectPagesAndClassInformation)
{
    CComPtr<ITestControl> c = NewControl();
    CComPtr<IOleObject> ole = Query<IOleObject>(c);
    CLSID clsid;
    EXPECT_EQ(S_OK, ole->GetUserClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_TestControl, clsid));
    // An unknown positive verb gets a success code that reports it as invalid; an unknown negative
    // verb is a plain error.
    EXPECT_EQ(OLEOBJ_S_INVALIDVERB, ole->DoVerb(7, NULL, NULL, 0, NULL, NULL));
    EXPECT_EQ(E_NOTIMPL, ole->DoVerb(-42, NULL, NULL, 0, NULL, NULL));
    SIZEL s = {300, 200};
    EXPECT_EQ(S_OK, ole->SetExtent(DVASPECT_CONTENT, &s));
    SIZEL t = {0, 0};
    EXPECT_EQ(S_OK, ole->GetExtent(DVASPECT_CONTENT, &t));
    EXPECT_EQ(300, t.cx);
    EXPECT_EQ(DV_E_DVASPECT, ole->SetExtent(DVASPECT_ICON, &s));
    EXPECT_EQ(E_POINTER, ole->SetExtent(DVASPECT_CONTENT, NULL));
    // Without a site, activation has nothing to do.
    EXPECT_EQ(S_OK, ole->DoVerb(OLEIVERB_INPLACEACTIVATE, NULL, NULL, 0, NULL, NULL));

    // GetPages allocates the array, and the caller frees it with CoTaskMemFree. The caption has no
    // page of its own, so its CLSID_NULL must not turn up in the list.
    CAUUID pages = {0, NULL};
    ASSERT_EQ(S_OK, Query<ISpecifyPropertyPages>(c)->GetPages(&pages));
    ASSERT_EQ(2u, pages.cElems);  // each page once, in map order
    EXPECT_TRUE(IsEqualCLSID(CLSID_ColourPage, pages.pElems[0]));
    EXPECT_TRUE(IsEqualCLSID(CLSID_FontPage, pages.pElems[1]));
    CoTaskMemFree(pages.pElems);

    // The class information comes from the program's own type library.
    CComPtr<IProvideClassInfo2> pci = Query<IProvideClassInfo2>(c);
    GUID source;
    EXPECT_EQ(S_OK, pci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source));
    EXPECT_TRUE(IsEqualIID(DIID__ITestControlEvents, source));
    EXPECT_EQ(E_FAIL, pci->GetGUID(42, &source));
    CComPtr<ITypeInfo> info;
    ASSERT_EQ(S_OK, pci->GetClassInfo(&info));
    TYPEATTR* attr = NULL;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
    EXPECT_TRUE(IsEqualGUID(CLSID_TestControl, attr->guid));
    info->ReleaseTypeAttr(attr);

    // And its properties by name through dispatch.
    CComPtr<IDispatch> disp = Query<IDispatch>(c);
    CComVariant colour(RGB(4, 5, 6));
    // The properties are addressed by dispatch id, with 1 for the colour, and pass through the
    // type library to put_Colour and get_Colour.
    EXPECT_EQ(S_OK, AtlPutProperty(disp, 1, &colour));
    CComVariant back;
    EXPECT_EQ(S_OK, AtlGetProperty(disp, 1, &back));
    EXPECT_EQ((long)RGB(4, 5, 6), back.lVal);
}

// Handles what is in the queue and returns as soon as it is empty; it does not wait for later
// messages.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

// Reads what is on the window's surface now, so the window must be visible and already painted.
// Callers use UpdateWindow first to force out a pending paint.
COLORREF WindowPixel(HWND hwnd, int x, int y)
{
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

// The platform's hosting, with the layer's hosting calls: windowless when
// the host offers it, windowed when the control asks for its own window.
class HostedTest : public ControlTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(HostedTest, AHostedControlIsActiveDrawsAndHearsTheMouse)
{
    // Has to come before NewControl, since the constructor copies the flag. True gives the control
    // its own window, false lets the host draw it.
    g_windowOnly = GetParam();
    ASSERT_TRUE(AtlAxWinInit());
    ASSERT_TRUE(AtlAxWinInit());  // a second time is no failure
    HWND top = CreateWindowA("STATIC", "top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, NULL, NULL, NULL, NULL);
    // The host is 200 by 100 pixels, so (199, 99), read further down, is its last pixel and shows
    // that the control fills it.
    RECT rc = {20, 20, 220, 120};
    CAxWindow host;
    ASSERT_NE((HWND)NULL, host.Create(top, rc, NULL, WS_CHILD | WS_VISIBLE));
    CTestControl* obj = NULL;
    CComPtr<ITestControl> c = NewControl(&obj);
    c->put_Colour(RGB(0, 0, 255));
    CComPtr<IUnknown> container;
    ASSERT_EQ(S_OK, host.AttachControl(c, &container));
    EXPECT_NE((IUnknown*)NULL, container.p);
    Pump();
    EXPECT_TRUE(obj->m_bInPlaceActive);
    // Either the control has a window or it runs windowless, never both and never neither.
    EXPECT_EQ(GetParam(), obj->m_hWnd != NULL);
    EXPECT_EQ(!GetParam(), obj->m_bWndLess != 0);
    CComPtr<ITestControl> queried;
    EXPECT_EQ(S_OK, host.QueryControl(&queried));
    EXPECT_EQ(c.p, queried.p);

    InvalidateRect(host, NULL, TRUE);
    UpdateWindow(host);
    // A windowed control has an update region of its own, which painting the host does not
    // satisfy.
    if (obj->m_hWnd != NULL)
        UpdateWindow(obj->m_hWnd);
    EXPECT_EQ(RGB(0, 0, 255), WindowPixel(host, 100, 50));
    EXPECT_EQ(RGB(0, 0, 255), WindowPixel(host, 199, 99));
    EXPECT_GT(obj->m_draws, 0);

    if (GetParam()) {
        // Its own window, of its own class, in the host, resized with it.
        char cls[64] = "";
        GetClassNameA(obj->m_hWnd, cls, sizeof cls);
        EXPECT_EQ(0, strncmp(cls, "ATL:", 4)) << cls;
        EXPECT_EQ((HWND)host, GetParent(obj->m_hWnd));
        host.MoveWindow(20, 20, 150, 60);
        Pump();
        RECT client;
        GetClientRect(obj->m_hWnd, &client);
        // The control's window must follow the host to its new size of 150 by 60.
        EXPECT_EQ(150, client.right);
        EXPECT_EQ(60, client.bottom);
        // A change of colour repaints the window.
        c->put_Colour(RGB(0, 255, 0));
        UpdateWindow(obj->m_hWnd);
        EXPECT_EQ(RGB(0, 255, 0), WindowPixel(obj->m_hWnd, 10, 10));
        // A click is the control's: an event, and UI activation.
        CComPtr<IConnectionPoint> events;
        Query<IConnectionPointContainer>(c)->FindConnectionPoint(DIID__ITestControlEvents, &events);
        CSink sink;
        DWORD cookie = 0;
        ASSERT_EQ(S_OK, events->Advise(static_cast<IDispatch*>(&sink), &cookie));
        // A real click sends WM_MOUSEACTIVATE before the button message, so the test sends both in
        // that order.
        SendMessageA(obj->m_hWnd, WM_MOUSEACTIVATE, (WPARAM)top, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
        SendMessageA(obj->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 34));
        ASSERT_EQ(1u, sink.events.size());
        EXPECT_EQ((std::vector<long>{2, 12, 34}), sink.events[0]);
        EXPECT_TRUE(obj->m_bUIActive);
        EXPECT_EQ(obj->m_hWnd, GetFocus());
        // The sink is a local of this block and must be disconnected before it ends.
        events->Unadvise(cookie);
    } else {
        // Drawn by the host into its own window.
        CComPtr<IOleInPlaceObjectWindowless> wl = Query<IOleInPlaceObjectWindowless>(c);
        HWND none = (HWND)1;
        // A windowless control has no window to report; the call must fail and still clear the
        // output.
        EXPECT_EQ(E_FAIL, wl->GetWindow(&none));
        EXPECT_EQ(NULL, none);
        LRESULT result = 1;
        // S_FALSE tells the host that the control did not handle the message, so the host may deal
        // with it.
        EXPECT_EQ(S_FALSE, wl->OnWindowMessage(WM_APP + 5, 0, 0, &result));
        // A change of colour asks the site to repaint.
        c->put_Colour(RGB(0, 255, 0));
        // Updating the host is enough to show the new colour only if the control's change has
        // invalidated the host's window.
        UpdateWindow(host);
        EXPECT_EQ(RGB(0, 255, 0), WindowPixel(host, 100, 50));
        // The host's mouse messages reach the message map.
        CComPtr<IConnectionPoint> events;
        Query<IConnectionPointContainer>(c)->FindConnectionPoint(DIID__ITestControlEvents, &events);
        CSink sink;
        DWORD cookie = 0;
        ASSERT_EQ(S_OK, events->Advise(static_cast<IDispatch*>(&sink), &cookie));
        // The handler runs and raises the event, yet the answer is S_FALSE, because OnLButtonDown
        // leaves the message unhandled on purpose.
        EXPECT_EQ(S_FALSE, wl->OnWindowMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6), &result));
        ASSERT_EQ(1u, sink.events.size());
        EXPECT_EQ(5, sink.events[0][1]);
        events->Unadvise(cookie);
    }

    // Closing deactivates and lets the window go.
    CComPtr<IOleObject> ole = Query<IOleObject>(c);
    EXPECT_EQ(S_OK, ole->Close(OLECLOSE_NOSAVE));
    // The object can still be examined after Close because c holds a reference to it.
    EXPECT_FALSE(obj->m_bInPlaceActive);
    EXPECT_EQ(NULL, obj->m_hWnd);
    container.Release();
    DestroyWindow(top);
    Pump();
}

// The same test runs twice, first windowless and then with a window of its own.
INSTANTIATE_TEST_SUITE_P(WindowedAndWindowless, HostedTest, ::testing::Values(false, true));

// A dialog's item (any child window) can be the host of a windowed
// control, as property pages use it for a nested control.
TEST_F(ControlTest, AttachedIntoAPlainChildWindow)
{
    g_windowOnly = true;
    HWND top = CreateWindowA("STATIC", "top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, NULL, NULL, NULL, NULL);
    // For a child window the menu argument is its id, by which GetDlgItem finds it again below.
    HWND item = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 30, 30, 120, 80, top, (HMENU)229, NULL, NULL);
    CTestControl* obj = NULL;
    CComPtr<ITestControl> c = NewControl(&obj);
    c->put_Colour(RGB(255, 0, 255));
    ASSERT_EQ(S_OK, AtlAxAttachControl(c, GetDlgItem(top, 229), NULL));
    Pump();
    EXPECT_TRUE(obj->m_bInPlaceActive);
    CComPtr<IUnknown> hosted;
    EXPECT_EQ(S_OK, AtlAxGetControl(item, &hosted));
    // Compares the IUnknown of both pointers, since two interface pointers of one object may
    // differ in value.
    EXPECT_TRUE(hosted.IsEqualObject(c));
    ASSERT_NE((HWND)NULL, obj->m_hWnd);
    EXPECT_EQ(item, GetParent(obj->m_hWnd));
    UpdateWindow(obj->m_hWnd);
    EXPECT_EQ(RGB(255, 0, 255), WindowPixel(item, 60, 40));
    EXPECT_EQ(E_INVALIDARG, AtlAxAttachControl(NULL, item, NULL));
    // The host goes with its window, and lets the control go.
    hosted.Release();
    DestroyWindow(top);
    Pump();
    // There is no direct way to read the count through the interface, so the pair raises it and
    // reads what Release returns: 1, the test's own reference, once the host has let go.
    c.p->AddRef();
    EXPECT_EQ(1u, c.p->Release());
    EXPECT_EQ(NULL, obj->m_hWnd);
}

}  // namespace
