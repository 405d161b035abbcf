// The document adapter as an imaging host sees it: created by its ProgID,
// every method through the vtable and by name, the page records it hands
// out, its registration.
#include "HostSupport.h"
#include "../../doclib/tests/file_stamp.h"

#include <ImageLib.h>
#include <QuireFlat.h>

using namespace fetest;

namespace {

const char kClsidKey[] = "CLSID\\{AEE37855-91B7-407D-BE0B-B3CAD3B56D91}";

class AdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(com.hr);
        ASSERT_HRESULT_SUCCEEDED(CreateByProgID(L"Quireadapter.DDocFile", IID_IDDocFile, adapter.OutVoid()));
        two = FullPath("two.quire");
        MakeDocument(two, {{300, 150}, {150, 75}});
    }
    void TearDown() override
    {
        adapter.Reset();
        Close();
    }

    HRESULT Open(const std::string& path, long mode = 0)
    {
        Bstr name(path);
        return adapter->OpenDocument(name, 0, mode);
    }
    long Pages()
    {
        long n = -1;
        EXPECT_EQ(S_OK, adapter->GetNumberOfPages(&n));
        return n;
    }

    ComScope com;
    Ptr<IDDocFile> adapter;
    std::string two;
};

// What the host receives for a page: the array of record handles, and the
// records as the image-editing control's format has them.
struct PageRecords
{
    HRESULT hr = E_FAIL;
    long count = -1;
    VARIANT array;
    std::vector<std::vector<LONG>> words;
    std::vector<HGLOBAL> handles;

    PageRecords() { VariantInit(&array); }
    ~PageRecords()
    {
        // The host's duty: the image object (the record's reference), the
        // blocks and the array.
        for (size_t i = 0; i < handles.size(); i++) {
            if (words[i].size() > 33 && words[i][1] == 3 && words[i][33] != 0)
                ((IUnknown*)(LONG_PTR)words[i][33])->Release();
            GlobalFree(handles[i]);
        }
        VariantClear(&array);
    }
};

void Fetch(IDDocFile* adapter, long page, PageRecords& r)
{
    r.hr = adapter->GetPage(page, &r.count, &r.array);
    if (FAILED(r.hr))
        return;
    ASSERT_EQ(VT_ARRAY | VT_I4, r.array.vt);
    ASSERT_EQ(1u, SafeArrayGetDim(r.array.parray));
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(r.array.parray, 1, &lower);
    SafeArrayGetUBound(r.array.parray, 1, &upper);
    ASSERT_EQ(0, lower);
    ASSERT_EQ(r.count - 1, upper);
    for (LONG i = 0; i <= upper; i++) {
        LONG handle = 0;
        ASSERT_EQ(S_OK, SafeArrayGetElement(r.array.parray, &i, &handle));
        HGLOBAL h = (HGLOBAL)(LONG_PTR)handle;
        r.handles.push_back(h);
        // Fixed blocks: the handle is the address.
        EXPECT_EQ((void*)h, GlobalLock(h));
        GlobalUnlock(h);
        const LONG* w = (const LONG*)h;
        r.words.push_back(std::vector<LONG>(w, w + GlobalSize(h) / 4));
    }
}

TEST_F(AdapterTest, ConstantAnswers)
{
    struct Case
    {
        const char* what;
        HRESULT (STDMETHODCALLTYPE IDDocFile::*getter)(long*);
        long value;
    };
    const Case cases[] = {
        {"IsWritable", &IDDocFile::IsWritable, 0},
        {"IsReadable", &IDDocFile::IsReadable, 1},
        {"IsMultiPageCapable", &IDDocFile::IsMultiPageCapable, 1},
        {"IsMultiLayerCapable", &IDDocFile::IsMultiLayerCapable, 0},
        {"GetNumberOfTextFormats", &IDDocFile::GetNumberOfTextFormats, 1},
        {"GetNumberOfBitmapFormats", &IDDocFile::GetNumberOfBitmapFormats, 2},
    };
    for (const Case& c : cases) {
        long v = -1;
        EXPECT_EQ(S_OK, (adapter.p->*c.getter)(&v)) << c.what;
        EXPECT_EQ(c.value, v) << c.what;
        EXPECT_EQ(E_POINTER, (adapter.p->*c.getter)(NULL)) << c.what;
    }
    long id = -1;
    EXPECT_EQ(S_OK, adapter->GetTextFormatID(0, &id));
    EXPECT_EQ(1, id);
    EXPECT_EQ(S_OK, adapter->GetTextFormatID(42, &id));
    EXPECT_EQ(1, id);
    EXPECT_EQ(S_OK, adapter->GetBitmapFormatID(0, &id));
    EXPECT_EQ(5, id);
    EXPECT_EQ(S_OK, adapter->GetBitmapFormatID(1, &id));
    EXPECT_EQ(3, id);
    for (long n : {2L, -1L}) {
        id = -1;
        EXPECT_EQ(E_FAIL, adapter->GetBitmapFormatID(n, &id));
        EXPECT_EQ(-1, id);
    }
    EXPECT_EQ(E_POINTER, adapter->GetBitmapFormatID(0, NULL));

    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(E_NOTIMPL, adapter->SetReadTransferTextFormat(1));
    EXPECT_EQ(E_NOTIMPL, adapter->SetReadTransferBitmapFormat(5));
    EXPECT_EQ(E_NOTIMPL, adapter->SetFileProperties(v));
    EXPECT_EQ(E_NOTIMPL, adapter->SetQuality(50));
    EXPECT_EQ(E_NOTIMPL, adapter->GetPageThumbnail(1, &v));
    EXPECT_EQ(E_NOTIMPL, adapter->SetNumberOfPages(3));
    EXPECT_EQ(E_NOTIMPL, adapter->SetPage(1, 2, v));
    EXPECT_EQ(S_OK, adapter->CloseDocument());
}

TEST_F(AdapterTest, FilePropertiesAreThreeEmptyStrings)
{
    VARIANT props;
    VariantInit(&props);
    ASSERT_EQ(S_OK, adapter->GetFileProperties(&props));
    ASSERT_EQ(VT_ARRAY | VT_BSTR, props.vt);
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(props.parray, 1, &lower);
    SafeArrayGetUBound(props.parray, 1, &upper);
    EXPECT_EQ(0, lower);
    EXPECT_EQ(2, upper);
    for (LONG i = 0; i <= upper; i++) {
        BSTR s = NULL;
        ASSERT_EQ(S_OK, SafeArrayGetElement(props.parray, &i, &s));
        ASSERT_NE((BSTR)NULL, s);
        EXPECT_EQ(0u, SysStringLen(s));
        SysFreeString(s);
    }
    VariantClear(&props);
    EXPECT_EQ(E_POINTER, adapter->GetFileProperties(NULL));
}

// Each call opens the document on its own and closes it again: between
// calls nothing is open and the file may change.
TEST_F(AdapterTest, OpenDocumentKeepsOnlyTheName)
{
    EXPECT_EQ(S_OK, Open(two));
    EXPECT_EQ(2, Pages());
    HANDLE h = CreateFileA(two.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, h) << "the adapter left the file open";
    CloseHandle(h);
    long hostPages = -1;
    EXPECT_EQ(0u, GetNumPages(&hostPages)) << "the flat interface has a document now";

    MakeDocument(two, {{30, 20}, {30, 20}, {30, 20}});
    EXPECT_EQ(3, Pages());
    EXPECT_EQ(S_OK, adapter->CloseDocument());
    EXPECT_EQ(3, Pages());  // closing does nothing
}

TEST_F(AdapterTest, OpenDocumentRefusals)
{
    std::string text = FullPath("text.quire"), cut = FullPath("cut.quire");
    MakeDamaged(two, text, TextFile);
    MakeDamaged(two, cut, Truncated);
    struct Case
    {
        const char* what;
        std::string path;
        long mode;
        HRESULT hr;
    };
    const Case cases[] = {
        {"a missing file", FullPath("missing.quire"), 0, E_FAIL},
        {"not a compound file", text, 0, E_FAIL},
        {"a truncated document", cut, 0, E_FAIL},
        {"an empty name", "", 0, E_FAIL},
        {"writing", two, 2, E_ACCESSDENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(S_OK, Open(two));
        EXPECT_EQ(c.hr, Open(c.path, c.mode));
        // The name is gone: later calls have no document.
        long n = -1;
        EXPECT_EQ(E_FAIL, adapter->GetNumberOfPages(&n));
        EXPECT_EQ(-1, n);
        PageRecords r;
        Fetch(adapter, 1, r);
        EXPECT_EQ(E_FAIL, r.hr);
    }
    EXPECT_EQ(E_INVALIDARG, adapter->OpenDocument(NULL, 0, 0));
    Bstr nul(L"two.quire\0x", 11);
    EXPECT_EQ(E_INVALIDARG, adapter->OpenDocument(nul, 0, 0));
    // Other modes and formats read.
    EXPECT_EQ(S_OK, adapter->OpenDocument(Bstr(two), 99, 1));
    EXPECT_EQ(E_POINTER, adapter->GetNumberOfPages(NULL));
}

// Page 1 of 300 x 150 pixels at 150 dpi: 2 x 1 inch, 36000 x 18000 units.
TEST_F(AdapterTest, APageIsAWhitePageAndItsImage)
{
    ASSERT_EQ(S_OK, Open(two));
    PageRecords r;
    Fetch(adapter, 1, r);
    ASSERT_EQ(S_OK, r.hr);
    ASSERT_EQ(2, r.count);
    ASSERT_EQ(2u, r.words.size());

    const std::vector<LONG>& page = r.words[0];
    const std::vector<LONG>& image = r.words[1];
    ASSERT_EQ(128u / 4, page.size());
    ASSERT_EQ(140u / 4, image.size());
    struct Word
    {
        int index;
        LONG page;
        LONG image;
    };
    const Word expected[] = {
        {0, 0, 1},            // ids
        {1, 2, 3},            // types
        {2, 128, 140},        // sizes
        {3, 0, 0},            // bounds
        {4, 0, 0},
        {5, 36000, 36000},
        {6, 18000, 18000},
        {7, 0, 0},            // spare values
        {8, 1, 1},
        {9, 0, 0},            // flags
        {10, 0, 0},
        {23, -1, 0},          // parents
        {28, 0, 0},           // no child count
        {29, 0, 0},           // page values
        {30, 0, 0},
        {31, 0x00FFFFFF, 0},  // white
    };
    for (const Word& w : expected) {
        EXPECT_EQ(w.page, page[w.index]) << "page word " << w.index;
        EXPECT_EQ(w.image, image[w.index]) << "image word " << w.index;
    }
    EXPECT_EQ(3, image[32]);  // the image-library kind
    for (int i = 11; i < 23; i++) {
        EXPECT_EQ(0, page[i]) << i;
        EXPECT_EQ(0, image[i]) << i;
    }

    // The image is a live image-library object of kind 3 holding the page.
    IUnknown* object = (IUnknown*)(LONG_PTR)image[33];
    ASSERT_NE((IUnknown*)NULL, object);
    Ptr<IImageLibObject> lib;
    ASSERT_EQ(S_OK, object->QueryInterface(IID_IImageLibObject, lib.OutVoid()));
    long kind = 0, w = 0, h = 0;
    EXPECT_EQ(S_OK, lib->GetKind(&kind));
    EXPECT_EQ(3, kind);
    EXPECT_EQ(S_OK, lib->GetWidth(&w));
    EXPECT_EQ(S_OK, lib->GetHeight(&h));
    EXPECT_EQ(300, w);
    EXPECT_EQ(150, h);
    long dib = 0;
    ASSERT_EQ(S_OK, lib->GetDIB(&dib));
    Packed held = ReadPacked((HGLOBAL)dib);
    GlobalFree((HGLOBAL)dib);
    ASSERT_TRUE(held.valid);

    // The same pixels as the library's own page bitmap.
    ASSERT_EQ(0u, Load(two.c_str()));
    HGLOBAL direct = NULL;
    ASSERT_EQ(0u, GetPageDIB(1, &direct));
    Packed page1 = ReadPacked(direct);
    GlobalFree(direct);
    Close();
    for (int y = 0; y < 150; y += 7)
        for (int x = 0; x < 300; x += 7)
            ASSERT_EQ(0, memcmp(page1.Pixel(x, y), held.Pixel(x, y), 3)) << x << "," << y;
}

// Bounds from the pixel size at 150 dpi, truncated: 150 x 75 pixels give
// 18000 x 9000; the Part's example, 1700 x 2200, gives 204000 x 264000.
// The adapter only reads: a sample document read page by page through it
// (each call opens and closes the file) is left as it was, bytes and time.
TEST_F(AdapterTest, ReadingLeavesTheSampleDocumentAsItWas)
{
    std::string sample = SamplePath("adapter-sample.quire");
    ASSERT_TRUE(Exists(sample)) << "no sample (the frontends_sample fixture makes it)";
    const filestamp::Stamp before = filestamp::Before(sample);
    ASSERT_EQ(S_OK, Open(sample));
    ASSERT_EQ(1, Pages());
    PageRecords r;
    Fetch(adapter, 1, r);
    EXPECT_EQ(S_OK, r.hr);
    EXPECT_EQ(S_OK, adapter->CloseDocument());
    adapter.Reset();
    EXPECT_TRUE(filestamp::Unchanged(sample, before));
}

TEST_F(AdapterTest, BoundsFollowThePixelSize)
{
    std::string big = FullPath("big.quire");
    MakeDocument(big, {{1700, 2200}, {151, 1}});
    struct Case
    {
        std::string path;
        long page;
        LONG right, bottom;
    };
    const Case cases[] = {
        {two, 2, 18000, 9000},
        {big, 1, 204000, 264000},
        {big, 2, 18120, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_EQ(S_OK, Open(c.path));
        PageRecords r;
        Fetch(adapter, c.page, r);
        ASSERT_EQ(S_OK, r.hr);
        for (const std::vector<LONG>& words : r.words) {
            EXPECT_EQ(c.right, words[5]);
            EXPECT_EQ(c.bottom, words[6]);
        }
    }
}

TEST_F(AdapterTest, PageNumbersOutOfRange)
{
    ASSERT_EQ(S_OK, Open(two));
    struct Case
    {
        long page;
        HRESULT hr;
    };
    // Page 0 passes the range test, and the library has no image for it.
    const Case cases[] = {{0, E_FAIL}, {-1, E_INVALIDARG}, {3, E_INVALIDARG}, {0x7FFFFFFF, E_INVALIDARG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        PageRecords r;
        r.count = 77;
        Fetch(adapter, c.page, r);
        EXPECT_EQ(c.hr, r.hr);
        EXPECT_EQ(0, r.count);
        EXPECT_EQ(VT_EMPTY, r.array.vt);
    }
    long dummy = 0;
    VARIANT v;
    EXPECT_EQ(E_POINTER, adapter->GetPage(1, NULL, &v));
    EXPECT_EQ(E_POINTER, adapter->GetPage(1, &dummy, NULL));
    // The document is closed again after each refusal.
    HANDLE h = CreateFileA(two.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
}

// A document damaged after it was opened fails each call, and leaves none
// open behind.
TEST_F(AdapterTest, ADocumentDamagedAfterOpening)
{
    ASSERT_EQ(S_OK, Open(two));
    for (Damage d : {Truncated, ZeroedMiddle, EmptyFile, TextFile}) {
        SCOPED_TRACE((int)d);
        std::string copy = FullPath("copy.quire");
        CopyFileA(two.c_str(), copy.c_str(), FALSE);
        ASSERT_EQ(S_OK, Open(copy));
        MakeDamaged(two, copy, d);
        long n = -1;
        HRESULT hr = adapter->GetNumberOfPages(&n);
        PageRecords r;
        Fetch(adapter, 1, r);
        if (d == ZeroedMiddle && SUCCEEDED(hr)) {
            // A file whose tables survive may still open; its pages may not.
            EXPECT_TRUE(r.hr == S_OK || r.hr == E_FAIL) << std::hex << r.hr;
        } else {
            EXPECT_EQ(E_FAIL, hr);
            EXPECT_EQ(E_FAIL, r.hr);
        }
        EXPECT_TRUE(DeleteFileA(copy.c_str())) << "the damaged file was left open";
    }
}

TEST_F(AdapterTest, EveryMethodByName)
{
    Ptr<IDispatch> disp;
    ASSERT_HRESULT_SUCCEEDED(adapter->QueryInterface(IID_IDispatch, disp.OutVoid()));
    Bstr name(two);
    EXPECT_EQ(S_OK, CallByName(disp, L"OpenDocument", {String(name), Long(0), Long(0)}));
    long v = -1;
    struct Case
    {
        const wchar_t* name;
        long value;
    };
    const Case getters[] = {{L"IsWritable", 0},           {L"IsReadable", 1},
                            {L"IsMultiPageCapable", 1},   {L"IsMultiLayerCapable", 0},
                            {L"GetNumberOfPages", 2},     {L"GetNumberOfTextFormats", 1},
                            {L"GetNumberOfBitmapFormats", 2}};
    for (const Case& c : getters) {
        v = -1;
        EXPECT_EQ(S_OK, CallByName(disp, c.name, {ByRef(&v)})) << c.name;
        EXPECT_EQ(c.value, v);
    }
    EXPECT_EQ(S_OK, CallByName(disp, L"GetTextFormatID", {Long(3), ByRef(&v)}));
    EXPECT_EQ(1, v);
    EXPECT_EQ(S_OK, CallByName(disp, L"GetBitmapFormatID", {Long(1), ByRef(&v)}));
    EXPECT_EQ(3, v);
    EXPECT_EQ(E_FAIL, CallByName(disp, L"GetBitmapFormatID", {Long(2), ByRef(&v)}));

    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(S_OK, CallByName(disp, L"GetFileProperties", {ByRef(&out)}));
    EXPECT_EQ(VT_ARRAY | VT_BSTR, out.vt);
    VariantClear(&out);

    long count = 0;
    EXPECT_EQ(S_OK, CallByName(disp, L"GetPage", {Long(2), ByRef(&count), ByRef(&out)}));
    EXPECT_EQ(2, count);
    ASSERT_EQ(VT_ARRAY | VT_I4, out.vt);
    for (LONG i = 0; i < 2; i++) {
        LONG h = 0;
        SafeArrayGetElement(out.parray, &i, &h);
        EXPECT_EQ(i, ((const LONG*)(LONG_PTR)h)[0]);
    }
    FreeRecords(out);
    EXPECT_EQ(E_INVALIDARG, CallByName(disp, L"GetPage", {Long(5), ByRef(&count), ByRef(&out)}));

    VARIANT none;
    VariantInit(&none);
    const wchar_t* notImplemented[] = {L"SetReadTransferTextFormat", L"SetReadTransferBitmapFormat",
                                       L"SetQuality", L"SetNumberOfPages"};
    for (const wchar_t* n : notImplemented)
        EXPECT_EQ(E_NOTIMPL, CallByName(disp, n, {Long(1)})) << n;
    EXPECT_EQ(E_NOTIMPL, CallByName(disp, L"SetFileProperties", {none}));
    EXPECT_EQ(E_NOTIMPL, CallByName(disp, L"GetPageThumbnail", {Long(1), ByRef(&out)}));
    EXPECT_EQ(E_NOTIMPL, CallByName(disp, L"SetPage", {Long(1), Long(2), none}));
    EXPECT_EQ(S_OK, CallByName(disp, L"CloseDocument", {}));
    EXPECT_EQ(E_ACCESSDENIED, CallByName(disp, L"OpenDocument", {String(name), Long(0), Long(2)}));

    // Dispatch identifiers 1 to 20 in the interface's order.
    const wchar_t* order[] = {L"OpenDocument", L"IsWritable", L"IsReadable", L"IsMultiPageCapable",
                              L"IsMultiLayerCapable", L"GetNumberOfPages", L"GetNumberOfTextFormats",
                              L"GetTextFormatID", L"SetReadTransferTextFormat",
                              L"GetNumberOfBitmapFormats", L"GetBitmapFormatID",
                              L"SetReadTransferBitmapFormat", L"GetFileProperties",
                              L"SetFileProperties", L"SetQuality", L"GetPageThumbnail", L"GetPage",
                              L"SetNumberOfPages", L"SetPage", L"CloseDocument"};
    for (int i = 0; i < 20; i++) {
        DISPID id = 0;
        LPOLESTR n = const_cast<LPOLESTR>(order[i]);
        EXPECT_EQ(S_OK, disp->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id));
        EXPECT_EQ(i + 1, id) << order[i];
    }
    Ptr<ISupportErrorInfo> info;
    ASSERT_HRESULT_SUCCEEDED(adapter->QueryInterface(IID_ISupportErrorInfo, info.OutVoid()));
    EXPECT_EQ(S_OK, info->InterfaceSupportsErrorInfo(IID_IDDocFile));
    EXPECT_EQ(S_FALSE, info->InterfaceSupportsErrorInfo(IID_IDispatch));
}

TEST(AdapterRegistration, KeysOfTheClass)
{
    std::string clsid = "{AEE37855-91B7-407D-BE0B-B3CAD3B56D91}";
    std::string key = kClsidKey;
    ExpectRegistry({
        {"Quireadapter.DDocFile", NULL, "DDocFile Class"},
        {"Quireadapter.DDocFile\\CLSID", NULL, clsid},
        {"Quireadapter.DDocFile\\CurVer", NULL, "Quireadapter.DDocFile.1"},
        {"Quireadapter.DDocFile.1", NULL, "DDocFile Class"},
        {"Quireadapter.DDocFile.1\\CLSID", NULL, clsid},
        {key, NULL, "DDocFile Class"},
        {key + "\\ProgID", NULL, "Quireadapter.DDocFile.1"},
        {key + "\\VersionIndependentProgID", NULL, "Quireadapter.DDocFile"},
        {key + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {key + "\\TypeLib", NULL, "{E3425072-22A4-41E5-91CC-8BE75D7F45D7}"},
        {"TypeLib\\{E3425072-22A4-41E5-91CC-8BE75D7F45D7}\\1.0", NULL, "Quire Adapter 1.0 Type Library"},
    });
    EXPECT_TRUE(ClassesKeyExists(key + "\\Programmable"));
    HMODULE module = ServerModule(key, "Quire Adapter.dll", "Quire Adapter");
    if (module != NULL)
        FreeLibrary(module);
}

TEST(Unregistered, NothingOfTheAdapterIsLeft)
{
    for (const char* key : {"Quireadapter.DDocFile", "Quireadapter.DDocFile.1", kClsidKey,
                            "TypeLib\\{E3425072-22A4-41E5-91CC-8BE75D7F45D7}"})
        EXPECT_FALSE(ClassesKeyExists(key)) << key;
}

}  // namespace
