// The page control embedded in a window of ours with the platform's own
// control hosting (atl.dll), as a container program would: it shows in
// place, draws, takes its methods by name, shows a sample document's page
// through the host, and sinks the control's connection points.  Beside it
// the adapter reads another document without disturbing the control's.
#include "HostSupport.h"

#include <QuireFlat.h>

#include <cmath>

using namespace fetest;

namespace {

typedef BOOL(WINAPI* AxWinInitFn)();
typedef HRESULT(WINAPI* AxGetControlFn)(HWND, IUnknown**);

// The platform's hosting, reached as any host program would.
struct Hosting
{
    HMODULE atl = LoadLibraryA("atl.dll");
    AxWinInitFn init = atl ? (AxWinInitFn)(void*)GetProcAddress(atl, "AtlAxWinInit") : NULL;
    AxGetControlFn getControl = atl ? (AxGetControlFn)(void*)GetProcAddress(atl, "AtlAxGetControl") : NULL;
};

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pixels of a window (or of a memory drawing), as COLORREFs.
struct Capture
{
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[(size_t)y * width + x]; }
    int Dark(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += GetRValue(At(x, y)) < 128 ? 1 : 0;
        return n;
    }
};

Capture FromDC(HDC dc, int w, int h)
{
    Capture c;
    c.width = w;
    c.height = h;
    c.pixels.resize((size_t)w * h);
    HDC mem = CreateCompatibleDC(dc);
    BITMAPINFO bi;
    memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    GdiFlush();
    const DWORD* p = (const DWORD*)bits;
    for (size_t i = 0; i < c.pixels.size(); i++)
        c.pixels[i] = RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    return c;
}

Capture OfWindow(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    HDC dc = GetDC(hwnd);
    Capture c = FromDC(dc, rc.right, rc.bottom);
    ReleaseDC(hwnd, dc);
    return c;
}

// What the control draws for bounds of w x h, through its view object.
Capture ViewDrawing(IUnknown* control, int w, int h)
{
    Capture c;
    Ptr<IViewObject> view;
    if (FAILED(control->QueryInterface(IID_IViewObject, view.OutVoid())))
        return c;
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    PatBlt(mem, 0, 0, w, h, WHITENESS);
    RECTL bounds = {0, 0, w, h};
    EXPECT_EQ(S_OK, view->Draw(DVASPECT_CONTENT, -1, NULL, NULL, NULL, mem, &bounds, NULL, NULL, 0));
    c = FromDC(mem, w, h);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
    return c;
}

// A window of the host that shows a packed bitmap at 1:1 from a point of it.
struct PageView
{
    static PageView* current;
    HGLOBAL dib = NULL;
    POINT origin = {0, 0};

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_PAINT && current != NULL && current->dib != NULL) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT rc;
            GetClientRect(hwnd, &rc);
            BITMAPINFO* bi = (BITMAPINFO*)GlobalLock(current->dib);
            const BYTE* bits = (const BYTE*)bi + bi->bmiHeader.biSize;
            int height = abs(bi->bmiHeader.biHeight);
            // Source rectangles of bottom-up bitmaps count rows from the bottom.
            SetDIBitsToDevice(dc, 0, 0, rc.right, rc.bottom, current->origin.x,
                              height - current->origin.y - rc.bottom, 0, (UINT)height, bits, bi,
                              DIB_RGB_COLORS);
            GlobalUnlock(current->dib);
            EndPaint(hwnd, &ps);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
};
PageView* PageView::current = NULL;

// Counts what arrives at a sink of the control's connection points.
class Sink : public IDispatch, public IPropertyNotifySink
{
public:
    LONG refs = 1;
    int invokes = 0, changes = 0, requests = 0;

    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)
            || IsEqualIID(iid, DIID__IDQuireControlEvents))
            *ppv = static_cast<IDispatch*>(this);
        else if (IsEqualIID(iid, IID_IPropertyNotifySink))
            *ppv = static_cast<IPropertyNotifySink*>(this);
        else {
            *ppv = NULL;
            return E_NOINTERFACE;
        }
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
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        invokes++;
        return S_OK;
    }
    STDMETHODIMP OnChanged(DISPID) override
    {
        changes++;
        return S_OK;
    }
    STDMETHODIMP OnRequestEdit(DISPID) override
    {
        requests++;
        return S_OK;
    }
    virtual ~Sink() {}
};

class HostingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(com.hr);
        ASSERT_NE((AxWinInitFn)NULL, hosting.init) << "the platform has no control hosting";
        // The platform's init registers the host class once per process.
        static bool s_registered = hosting.init() != FALSE;
        ASSERT_TRUE(s_registered);
        WNDCLASSA wc;
        memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = PageView::Proc;
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "FrontendsHostTest";
        RegisterClassA(&wc);
        top = CreateWindowA("FrontendsHostTest", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                            0, 0, 900, 700, NULL, NULL, NULL, NULL);
        ASSERT_NE((HWND)NULL, top);
        // The window's text names the control to create.
        host = CreateWindowA("AtlAxWin", "QuireControl.QuireControl", WS_CHILD | WS_VISIBLE, 10, 10,
                             240, 120, top, NULL, NULL, NULL);
        ASSERT_NE((HWND)NULL, host);
        Pump();
        ASSERT_EQ(S_OK, hosting.getControl(host, control.Out()));
        ASSERT_NE((IUnknown*)NULL, control.p);
    }
    void TearDown() override
    {
        PageView::current = NULL;
        control.Reset();
        if (top != NULL)
            DestroyWindow(top);
        Pump();
        Close();
    }

    ComScope com;
    Hosting hosting;
    HWND top = NULL, host = NULL;
    Ptr<IUnknown> control;
};

TEST_F(HostingTest, TheControlIsActiveInPlaceAndDrawsItsPlaceholder)
{
    Ptr<IOleInPlaceObject> inPlace;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IOleInPlaceObject, inPlace.OutVoid()));
    Ptr<IOleObject> object;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IOleObject, object.OutVoid()));
    Ptr<IOleClientSite> site;
    EXPECT_EQ(S_OK, object->GetClientSite(site.Out()));
    EXPECT_NE((IOleClientSite*)NULL, site.p) << "the host gave no site";
    // The host told it its size (in its own units: Wine's host counts 100
    // to the inch where HIMETRIC has 2540).
    SIZEL extent = {0, 0};
    EXPECT_EQ(S_OK, object->GetExtent(DVASPECT_CONTENT, &extent));
    EXPECT_GT(extent.cx, 0);
    EXPECT_EQ(extent.cx, 2 * extent.cy);

    InvalidateRect(host, NULL, TRUE);
    UpdateWindow(host);
    Capture shown = OfWindow(host);
    ASSERT_EQ(240, shown.width);
    ASSERT_EQ(120, shown.height);
    // The frame on every edge, white inside, and the text around the centre.
    for (int x = 0; x < 240; x += 10) {
        EXPECT_EQ(RGB(0, 0, 0), shown.At(x, 0)) << x;
        EXPECT_EQ(RGB(0, 0, 0), shown.At(x, 119)) << x;
    }
    for (int y = 0; y < 120; y += 10) {
        EXPECT_EQ(RGB(0, 0, 0), shown.At(0, y)) << y;
        EXPECT_EQ(RGB(0, 0, 0), shown.At(239, y)) << y;
    }
    EXPECT_EQ(RGB(255, 255, 255), shown.At(5, 5));
    EXPECT_EQ(RGB(255, 255, 255), shown.At(234, 114));
    int textAbove = shown.Dark(10, 40, 230, 60);  // the line stands on the centre row
    int textBelow = shown.Dark(10, 64, 230, 110);
    EXPECT_GT(textAbove, 40);
    EXPECT_EQ(0, textBelow);
    EXPECT_EQ(0, shown.Dark(2, 2, 20, 40));  // centred: nothing near the left edge

    // What the window shows is what the control's view object draws.
    Capture drawn = ViewDrawing(control, 240, 120);
    EXPECT_EQ(drawn.pixels, shown.pixels);

    // A resized host shows the control at its new size.
    SetWindowPos(host, NULL, 0, 0, 300, 90, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    InvalidateRect(host, NULL, TRUE);
    UpdateWindow(host);
    Capture resized = OfWindow(host);
    ASSERT_EQ(300, resized.width);
    EXPECT_EQ(RGB(0, 0, 0), resized.At(299, 45));
    EXPECT_EQ(RGB(0, 0, 0), resized.At(150, 89));
    EXPECT_EQ(drawn.pixels.size(), ViewDrawing(control, 240, 120).pixels.size());
    EXPECT_EQ(ViewDrawing(control, 300, 90).pixels, resized.pixels);
}

// The host takes a page of a sample document from the embedded control,
// by name, and shows it: what is shown is the page that was scanned in.
TEST_F(HostingTest, TheHostShowsAPageOfASampleDocument)
{
    std::string sample = SamplePath("sample.quire");
    std::vector<BYTE> original = ReadFile(SamplePath("sample.quire.page1.bmp"));
    ASSERT_GT(original.size(), 54u) << "no sample (the frontends_sample fixture makes it)";

    Ptr<IDispatch> disp;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IDispatch, disp.OutVoid()));
    Bstr name(sample);
    long code = -1, pages = -1, ok = -1, dib = 0;
    ASSERT_EQ(S_OK, CallByName(disp, L"Load", {String(name), ByRef(&code)}));
    ASSERT_EQ(0, code);
    ASSERT_EQ(S_OK, CallByName(disp, L"GetNumPages", {ByRef(&pages), ByRef(&ok)}));
    EXPECT_EQ(1, pages);
    ASSERT_EQ(S_OK, CallByName(disp, L"GetPageDIB", {Long(1), ByRef(&dib), ByRef(&code)}));
    ASSERT_EQ(0, code);
    Packed page = ReadPacked((HGLOBAL)dib);
    ASSERT_TRUE(page.valid);
    const BITMAPINFOHEADER* oh = (const BITMAPINFOHEADER*)&original[14];
    ASSERT_EQ(oh->biWidth, page.header.biWidth);
    ASSERT_EQ(abs(oh->biHeight), abs(page.header.biHeight));

    // Shown 1:1 from the first inch of text on.
    PageView view;
    view.dib = (HGLOBAL)dib;
    view.origin.x = 300;
    view.origin.y = 300;
    PageView::current = &view;
    HWND shown = CreateWindowA("FrontendsHostTest", "", WS_CHILD | WS_VISIBLE, 260, 10, 600, 500, top,
                               NULL, NULL, NULL);
    ASSERT_NE((HWND)NULL, shown);
    UpdateWindow(shown);
    Capture c = OfWindow(shown);
    ASSERT_EQ(600, c.width);

    // Against the scanned image: close on average (the page coding is
    // lossy), and the ink where the ink was.
    const int stride = (oh->biWidth * 3 + 3) & ~3;
    const BYTE* rows = &original[((const BITMAPFILEHEADER*)&original[0])->bfOffBits];
    double sum = 0;
    int inkPixels = 0, inkShown = 0, paperPixels = 0, paperShown = 0;
    for (int y = 0; y < c.height; y++) {
        const BYTE* row = rows + (size_t)(abs(oh->biHeight) - 1 - (y + 300)) * stride;
        for (int x = 0; x < c.width; x++) {
            const BYTE* o = row + (x + 300) * 3;
            COLORREF s = c.At(x, y);
            int lumO = (o[2] * 30 + o[1] * 59 + o[0] * 11) / 100;
            int lumS = (GetRValue(s) * 30 + GetGValue(s) * 59 + GetBValue(s) * 11) / 100;
            sum += std::abs(lumO - lumS);
            if (lumO < 80) {
                inkPixels++;
                inkShown += lumS < 140 ? 1 : 0;
            } else if (lumO > 200) {
                paperPixels++;
                paperShown += lumS > 160 ? 1 : 0;
            }
        }
    }
    double mean = sum / (c.width * c.height);
    EXPECT_LT(mean, 8.0);
    ASSERT_GT(inkPixels, 2000) << "the region holds no text";
    EXPECT_GT(inkShown, inkPixels * 95 / 100);
    EXPECT_GT(paperShown, paperPixels * 99 / 100);

    // The control itself keeps drawing its placeholder.
    InvalidateRect(host, NULL, TRUE);
    UpdateWindow(host);
    EXPECT_EQ(ViewDrawing(control, 240, 120).pixels, OfWindow(host).pixels);
    DestroyWindow(shown);
    PageView::current = NULL;
    GlobalFree((HGLOBAL)dib);
}

// The control's connection points: property changes and its (empty) event
// interface.  Sinks connect and disconnect; the control never fires.
TEST_F(HostingTest, SinksOfTheControlsEvents)
{
    Ptr<IConnectionPointContainer> container;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()));
    Ptr<IEnumConnectionPoints> points;
    ASSERT_EQ(S_OK, container->EnumConnectionPoints(points.Out()));
    std::vector<IID> iids;
    IConnectionPoint* cp = NULL;
    while (points->Next(1, &cp, NULL) == S_OK) {
        IID iid;
        EXPECT_EQ(S_OK, cp->GetConnectionInterface(&iid));
        iids.push_back(iid);
        Ptr<IConnectionPointContainer> back;
        EXPECT_EQ(S_OK, cp->GetConnectionPointContainer(back.Out()));
        cp->Release();
    }
    ASSERT_EQ(2u, iids.size());
    EXPECT_TRUE(IsEqualIID(iids[0], IID_IPropertyNotifySink));
    EXPECT_TRUE(IsEqualIID(iids[1], DIID__IDQuireControlEvents));

    Sink sink;
    Ptr<IConnectionPoint> events, changes;
    ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID__IDQuireControlEvents, events.Out()));
    ASSERT_EQ(S_OK, container->FindConnectionPoint(IID_IPropertyNotifySink, changes.Out()));
    Ptr<IConnectionPoint> none;
    EXPECT_EQ(CONNECT_E_NOCONNECTION, container->FindConnectionPoint(IID_IDispatch, none.Out()));
    DWORD eventCookie = 0, changeCookie = 0;
    ASSERT_EQ(S_OK, events->Advise(static_cast<IDispatch*>(&sink), &eventCookie));
    ASSERT_EQ(S_OK, changes->Advise(static_cast<IDispatch*>(&sink), &changeCookie));
    EXPECT_NE(0u, eventCookie);
    EXPECT_GT(sink.refs, 1);

    Ptr<IEnumConnections> connections;
    ASSERT_EQ(S_OK, events->EnumConnections(connections.Out()));
    CONNECTDATA cd;
    ULONG fetched = 0;
    ASSERT_EQ(S_OK, connections->Next(1, &cd, &fetched));
    EXPECT_EQ(eventCookie, cd.dwCookie);
    cd.pUnk->Release();
    EXPECT_EQ(S_FALSE, connections->Next(1, &cd, &fetched));

    // Every method: nothing is fired.
    Ptr<IDQuireControl> quire;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IDQuireControl, quire.OutVoid()));
    std::string doc = FullPath("events.quire");
    MakeDocument(doc, {{40, 30}});
    long code = -1, pages = 0, dib = 0;
    quire->Load(Bstr(doc), &code);
    quire->GetNumPages(&pages, NULL);
    quire->GetPageDIB(1, &dib, &code);
    GlobalFree((HGLOBAL)dib);
    quire->GetThumbnailHDIB(&dib, 1, &code);
    GlobalFree((HGLOBAL)dib);
    quire->Close();
    Pump();
    EXPECT_EQ(0, sink.invokes);
    EXPECT_EQ(0, sink.changes + sink.requests);

    // A sink without the interface cannot connect; cookies are checked.
    struct Plain : IUnknown
    {
        STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override
        {
            *ppv = IsEqualIID(iid, IID_IUnknown) ? this : NULL;
            return *ppv ? S_OK : E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
    } plain;
    DWORD cookie = 99;
    EXPECT_EQ(CONNECT_E_CANNOTCONNECT, events->Advise(&plain, &cookie));
    EXPECT_EQ(0u, cookie);
    EXPECT_EQ(E_POINTER, events->Advise(NULL, &cookie));
    EXPECT_EQ(CONNECT_E_NOCONNECTION, events->Unadvise(eventCookie + 100));
    EXPECT_EQ(S_OK, events->Unadvise(eventCookie));
    EXPECT_EQ(CONNECT_E_NOCONNECTION, events->Unadvise(eventCookie));
    EXPECT_EQ(S_OK, changes->Unadvise(changeCookie));
    connections.Reset();
    EXPECT_EQ(1, sink.refs) << "a sink was kept";
}

// The control holds the flat interface's current document; the adapter
// reads another one at the same time with a document of its own.
TEST_F(HostingTest, TheAdapterAndTheControlOpenTwoDocumentsAtOnce)
{
    std::string first = FullPath("first.quire"), second = FullPath("second.quire");
    MakeDocument(first, {{40, 30}, {50, 30}});
    MakeDocument(second, {{60, 30}, {70, 30}, {80, 30}});
    Ptr<IDQuireControl> quire;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IDQuireControl, quire.OutVoid()));
    long code = -1;
    ASSERT_EQ(S_OK, quire->Load(Bstr(first), &code));
    ASSERT_EQ(0, code);

    Ptr<IDDocFile> adapter;
    ASSERT_EQ(S_OK, CreateByProgID(L"Quireadapter.DDocFile", IID_IDDocFile, adapter.OutVoid()));
    ASSERT_EQ(S_OK, adapter->OpenDocument(Bstr(second), 0, 0));
    long adapterPages = 0, count = 0;
    EXPECT_EQ(S_OK, adapter->GetNumberOfPages(&adapterPages));
    EXPECT_EQ(3, adapterPages);
    VARIANT records;
    VariantInit(&records);
    ASSERT_EQ(S_OK, adapter->GetPage(3, &count, &records));
    LONG h = 0, pageIndex = 0;
    SafeArrayGetElement(records.parray, &pageIndex, &h);
    EXPECT_EQ(80 * 120, ((const LONG*)(LONG_PTR)h)[5]);
    FreeRecords(records);

    // The control still has its document, and so has the host's own call.
    long pages = -1, ok = -1, dib = 0;
    EXPECT_EQ(S_OK, quire->GetNumPages(&pages, &ok));
    EXPECT_EQ(1, ok);
    EXPECT_EQ(2, pages);
    long hostPages = -1;
    EXPECT_EQ(1u, GetNumPages(&hostPages));
    EXPECT_EQ(2, hostPages);
    EXPECT_EQ(S_OK, quire->GetPageDIB(2, &dib, &code));
    EXPECT_EQ(0, code);
    EXPECT_EQ(50, ReadPacked((HGLOBAL)dib).header.biWidth);
    GlobalFree((HGLOBAL)dib);

    // The file the control holds open cannot be opened a second time: the
    // adapter says so, and the control keeps it.
    EXPECT_EQ(E_FAIL, adapter->OpenDocument(Bstr(first), 0, 0));
    EXPECT_EQ(S_OK, quire->GetNumPages(&pages, &ok));
    EXPECT_EQ(2, pages);
    // Once the control closes it, the adapter reads it.
    quire->Close();
    EXPECT_EQ(S_OK, adapter->OpenDocument(Bstr(first), 0, 0));
    EXPECT_EQ(S_OK, adapter->GetNumberOfPages(&adapterPages));
    EXPECT_EQ(2, adapterPages);
}

}  // namespace
