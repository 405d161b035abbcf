// The page and thumbnail control as a host sees it: created by its ProgID,
// its methods through the vtable and by name, its registration, its type
// information and its connection points.
#include "HostSupport.h"
#include "../../doclib/tests/file_stamp.h"

#include <QuireFlat.h>

using namespace fetest;

namespace {

const CLSID kControlClsid = {0x19ACE2BA, 0x3698, 0x4628, {0x86, 0xE5, 0x1B, 0x05, 0xDC, 0x13, 0x68, 0x66}};
const char kClsidKey[] = "CLSID\\{19ACE2BA-3698-4628-86E5-1B05DC136866}";

class ControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(com.hr);
        ASSERT_HRESULT_SUCCEEDED(CreateByProgID(L"QuireControl.QuireControl", IID_IDQuireControl,
                                                control.OutVoid()));
        two = FullPath("two.quire");
        one = FullPath("one.quire");
        // Page 2's rows of 3 x 75 bytes are padded in a packed bitmap.
        MakeDocument(two, {{64, 48}, {75, 40}});
        MakeDocument(one, {{32, 24}});
    }
    void TearDown() override
    {
        if (control.p != NULL)
            control->Close();
        control.Reset();
        Close();
    }

    long Load(const std::string& path)
    {
        Bstr name(path);
        long code = -1;
        EXPECT_EQ(S_OK, control->Load(name, &code));
        return code;
    }

    ComScope com;
    Ptr<IDQuireControl> control;
    std::string two, one;
};

TEST_F(ControlTest, LoadAnswersTheLibrarysCodeInItsResult)
{
    struct Case
    {
        const char* what;
        std::string path;
        long code;
    };
    std::string text = FullPath("text.quire");
    MakeDamaged(two, text, TextFile);
    const Case cases[] = {
        {"a document", two, 0},
        {"a missing file", FullPath("missing.quire"), 3},
        {"a missing folder", FullPath("nowhere\\missing.quire"), 3},
        {"not a compound file", text, 5},
        {"an empty name", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.code, Load(c.path));
    }
    long code = -1;
    EXPECT_EQ(S_OK, control->Load(NULL, &code));
    EXPECT_EQ(3, code);  // a null name is no path
    EXPECT_EQ(S_OK, control->Load(NULL, NULL));
    // A name with a NUL inside names no file the library may open.
    Bstr cut(L"one.quire\0two", 13);
    EXPECT_EQ(S_OK, control->Load(cut, &code));
    EXPECT_EQ(10, code);
}

TEST_F(ControlTest, PagesAndThumbnailsOfTheLoadedDocument)
{
    ASSERT_EQ(0, Load(two));
    long pages = -1, ok = -1;
    EXPECT_EQ(S_OK, control->GetNumPages(&pages, &ok));
    EXPECT_EQ(2, pages);
    EXPECT_EQ(1, ok);

    for (long page = 1; page <= 2; page++) {
        SCOPED_TRACE(page);
        long dib = 0, code = -1;
        EXPECT_EQ(S_OK, control->GetPageDIB(page, &dib, &code));
        EXPECT_EQ(0, code);
        Packed p = ReadPacked((HGLOBAL)dib);
        ASSERT_TRUE(p.valid);
        int w = page == 1 ? 64 : 75, h = page == 1 ? 48 : 40;
        EXPECT_EQ(w, p.header.biWidth);
        EXPECT_EQ(h, abs(p.header.biHeight));
        EXPECT_EQ(24, p.header.biBitCount);
        EXPECT_EQ((DWORD)(p.Stride() * h), p.header.biSizeImage);
        // Every row is there, the last ones in the block too (ReadPacked
        // checks the size).  The page coding is lossy: block centres only.
        for (int y : {4, h / 2 / 8 * 8 + 4, (h / 8 - 1) * 8 + 4})
            for (int x : {4, w / 2 / 8 * 8 + 4, (w / 8 - 1) * 8 + 4})
                for (int c = 0; c < 3; c++)
                    EXPECT_NEAR(PatternValue(x, y, (int)page, c), p.Pixel(x, y)[c], 12) << x << "," << y;
        EXPECT_EQ(NULL, GlobalFree((HGLOBAL)dib));

        // The thumbnail is the library's, byte for byte.
        long thumb = 0;
        code = -1;
        EXPECT_EQ(S_OK, control->GetThumbnailHDIB(&thumb, page, &code));
        EXPECT_EQ(0, code);
        HGLOBAL direct = NULL;
        ASSERT_EQ(0u, GetThumbnailHDIB(&direct, (int)page));
        Packed t = ReadPacked((HGLOBAL)thumb);
        ASSERT_TRUE(t.valid);
        EXPECT_GT(t.header.biWidth, 0);
        EXPECT_EQ(ReadPacked(direct).bits, t.bits);
        EXPECT_EQ(GlobalSize(direct), GlobalSize((HGLOBAL)thumb));
        GlobalFree(direct);
        EXPECT_EQ(NULL, GlobalFree((HGLOBAL)thumb));
    }
}

// The control only reads: a sample document loaded, shown and closed
// through it is left as it was, bytes and time.
TEST_F(ControlTest, ShowingLeavesTheSampleDocumentAsItWas)
{
    std::string sample = SamplePath("control-sample.quire");
    ASSERT_TRUE(Exists(sample)) << "no sample (the frontends_sample fixture makes it)";
    const filestamp::Stamp before = filestamp::Before(sample);
    ASSERT_EQ(0, Load(sample));
    long pages = -1, ok = -1, dib = 0, thumb = 0, code = -1;
    EXPECT_EQ(S_OK, control->GetNumPages(&pages, &ok));
    EXPECT_EQ(1, pages);
    EXPECT_EQ(S_OK, control->GetPageDIB(1, &dib, &code));
    EXPECT_EQ(0, code);
    GlobalFree((HGLOBAL)dib);
    EXPECT_EQ(S_OK, control->GetThumbnailHDIB(&thumb, 1, &code));
    EXPECT_EQ(0, code);
    GlobalFree((HGLOBAL)thumb);
    EXPECT_EQ(S_OK, control->Close());
    EXPECT_TRUE(filestamp::Unchanged(sample, before));
}

// The library's code (the same as its own flat call gives) and no handle.
TEST_F(ControlTest, PageNumbersOutOfRangeGiveTheLibrarysCodeAndNoHandle)
{
    ASSERT_EQ(0, Load(two));
    for (long page : {0L, -1L, 3L, 1000000L}) {
        SCOPED_TRACE(page);
        HGLOBAL direct = NULL;
        long dib = 12345, code = -1;
        EXPECT_EQ(S_OK, control->GetPageDIB(page, &dib, &code));
        EXPECT_EQ((long)GetPageDIB((int)page, &direct), code);
        EXPECT_NE(0, code);
        EXPECT_EQ(0, dib);
        long thumb = 12345;
        code = -1;
        EXPECT_EQ(S_OK, control->GetThumbnailHDIB(&thumb, page, &code));
        EXPECT_EQ((long)GetThumbnailHDIB(&direct, (int)page), code);
        EXPECT_NE(0, code);
        EXPECT_EQ(0, thumb);
    }
}

TEST_F(ControlTest, NullOutArgumentsAreRefusedOrSkipped)
{
    ASSERT_EQ(0, Load(two));
    long code = -1, ok = -1, pages = -1, dib = 0;
    // Without the argument that receives the result nothing happens.
    EXPECT_EQ(E_POINTER, control->GetNumPages(NULL, &ok));
    EXPECT_EQ(-1, ok);
    EXPECT_EQ(E_POINTER, control->GetPageDIB(1, NULL, &code));
    EXPECT_EQ(E_POINTER, control->GetThumbnailHDIB(NULL, 1, &code));
    EXPECT_EQ(-1, code);
    // The result arguments may be left out.
    EXPECT_EQ(S_OK, control->GetNumPages(&pages, NULL));
    EXPECT_EQ(2, pages);
    EXPECT_EQ(S_OK, control->GetPageDIB(1, &dib, NULL));
    EXPECT_NE(0, dib);
    GlobalFree((HGLOBAL)dib);
    dib = 0;
    EXPECT_EQ(S_OK, control->GetThumbnailHDIB(&dib, 1, NULL));
    EXPECT_NE(0, dib);
    GlobalFree((HGLOBAL)dib);
}

TEST_F(ControlTest, WithoutADocumentNothingIsAnswered)
{
    long pages = 77, ok = -1, dib = 12345, code = -1;
    EXPECT_EQ(S_OK, control->GetNumPages(&pages, &ok));
    EXPECT_EQ(0, ok);
    EXPECT_EQ(77, pages);
    EXPECT_EQ(S_OK, control->GetPageDIB(1, &dib, &code));
    EXPECT_EQ(4, code);
    EXPECT_EQ(0, dib);
    EXPECT_EQ(S_OK, control->GetThumbnailHDIB(&dib, 1, &code));
    EXPECT_EQ(3, code);
    // After a failed load, and after Close, there is none either.
    ASSERT_EQ(0, Load(two));
    EXPECT_EQ(3, Load(FullPath("missing.quire")));
    EXPECT_EQ(S_OK, control->GetNumPages(&pages, &ok));
    EXPECT_EQ(0, ok);
    ASSERT_EQ(0, Load(two));
    EXPECT_EQ(S_OK, control->Close());
    EXPECT_EQ(S_OK, control->GetNumPages(&pages, &ok));
    EXPECT_EQ(0, ok);
    EXPECT_EQ(S_OK, control->Close());  // twice is harmless
}

// The document a control loads is the library's current one: a second
// Load replaces it and closes the first, whose file is free again.
TEST_F(ControlTest, ASecondLoadClosesTheFirstDocument)
{
    ASSERT_EQ(0, Load(two));
    HANDLE locked = CreateFileA(two.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_EQ(INVALID_HANDLE_VALUE, locked) << "the open document holds its file";
    if (locked != INVALID_HANDLE_VALUE)
        CloseHandle(locked);

    ASSERT_EQ(0, Load(one));
    long pages = -1, ok = -1;
    EXPECT_EQ(S_OK, control->GetNumPages(&pages, &ok));
    EXPECT_EQ(1, pages);
    long hostPages = -1;
    EXPECT_EQ(1u, GetNumPages(&hostPages));  // the host's own flat calls see it
    EXPECT_EQ(1, hostPages);
    HANDLE free = CreateFileA(two.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, free) << "the first document was left open";
    if (free != INVALID_HANDLE_VALUE)
        CloseHandle(free);
}

// Every method by name, with the same answers as through the vtable.
TEST_F(ControlTest, EveryMethodByName)
{
    Ptr<IDispatch> disp;
    ASSERT_HRESULT_SUCCEEDED(control->QueryInterface(IID_IDispatch, disp.OutVoid()));
    Bstr name(two);
    long code = -1, pages = -1, ok = -1, dib = 0;
    EXPECT_EQ(S_OK, CallByName(disp, L"Load", {String(name), ByRef(&code)}));
    EXPECT_EQ(0, code);
    EXPECT_EQ(S_OK, CallByName(disp, L"GetNumPages", {ByRef(&pages), ByRef(&ok)}));
    EXPECT_EQ(2, pages);
    EXPECT_EQ(1, ok);
    code = -1;
    EXPECT_EQ(S_OK, CallByName(disp, L"GetPageDIB", {Long(2), ByRef(&dib), ByRef(&code)}));
    EXPECT_EQ(0, code);
    EXPECT_EQ(75, ReadPacked((HGLOBAL)dib).header.biWidth);
    GlobalFree((HGLOBAL)dib);
    dib = 0;
    code = -1;
    EXPECT_EQ(S_OK, CallByName(disp, L"GetThumbnailHDIB", {ByRef(&dib), Long(1), ByRef(&code)}));
    EXPECT_EQ(0, code);
    EXPECT_TRUE(ReadPacked((HGLOBAL)dib).valid);
    GlobalFree((HGLOBAL)dib);
    code = -1;
    EXPECT_EQ(S_OK, CallByName(disp, L"GetPageDIB", {Long(9), ByRef(&dib), ByRef(&code)}));
    EXPECT_NE(0, code);
    EXPECT_EQ(0, dib);
    EXPECT_EQ(S_OK, CallByName(disp, L"Close", {}));
    ok = -1;
    EXPECT_EQ(S_OK, CallByName(disp, L"GetNumPages", {ByRef(&pages), ByRef(&ok)}));
    EXPECT_EQ(0, ok);
    // Arguments that do not fit are the dispatcher's to refuse.
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, CallByName(disp, L"GetNumPages", {ByRef(&pages)}));
    EXPECT_EQ(DISP_E_UNKNOWNNAME, CallByName(disp, L"Open", {}));

    // The dispatch identifiers are 1 to 5 in the order of the interface.
    const wchar_t* names[] = {L"Load", L"Close", L"GetNumPages", L"GetThumbnailHDIB", L"GetPageDIB"};
    for (int i = 0; i < 5; i++) {
        DISPID id = 0;
        LPOLESTR n = const_cast<LPOLESTR>(names[i]);
        EXPECT_EQ(S_OK, disp->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id));
        EXPECT_EQ(i + 1, id);
    }
}

TEST_F(ControlTest, ErrorInformationIsOfferedForItsInterfaceOnly)
{
    Ptr<ISupportErrorInfo> info;
    ASSERT_HRESULT_SUCCEEDED(control->QueryInterface(IID_ISupportErrorInfo, info.OutVoid()));
    EXPECT_EQ(S_OK, info->InterfaceSupportsErrorInfo(IID_IDQuireControl));
    EXPECT_EQ(S_FALSE, info->InterfaceSupportsErrorInfo(IID_IDispatch));
}

// The class's type information names its default interfaces; the type
// library carries the names and help strings.
TEST_F(ControlTest, TypeInformation)
{
    Ptr<IProvideClassInfo2> pci;
    ASSERT_HRESULT_SUCCEEDED(control->QueryInterface(IID_IProvideClassInfo2, pci.OutVoid()));
    GUID source = GUID_NULL;
    EXPECT_EQ(S_OK, pci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source));
    EXPECT_TRUE(IsEqualGUID(source, DIID__IDQuireControlEvents));
    EXPECT_EQ(E_POINTER, pci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, NULL));

    Ptr<ITypeInfo> coclass;
    ASSERT_EQ(S_OK, pci->GetClassInfo(coclass.Out()));
    TYPEATTR* attr = NULL;
    ASSERT_EQ(S_OK, coclass->GetTypeAttr(&attr));
    EXPECT_EQ(TKIND_COCLASS, attr->typekind);
    EXPECT_TRUE(IsEqualGUID(attr->guid, kControlClsid));
    EXPECT_EQ(2, attr->cImplTypes);
    coclass->ReleaseTypeAttr(attr);
    BSTR doc = NULL;
    EXPECT_EQ(S_OK, coclass->GetDocumentation(MEMBERID_NIL, NULL, &doc, NULL, NULL));
    EXPECT_STREQ(L"QuireControl Class", doc);
    SysFreeString(doc);

    Ptr<ITypeLib> lib;
    UINT index = 0;
    ASSERT_EQ(S_OK, coclass->GetContainingTypeLib(lib.Out(), &index));
    BSTR libName = NULL, libDoc = NULL;
    EXPECT_EQ(S_OK, lib->GetDocumentation(-1, &libName, &libDoc, NULL, NULL));
    EXPECT_STREQ(L"QUIRECONTROLLib", libName);
    EXPECT_STREQ(L"Quire Control 1.0 Type Library", libDoc);
    SysFreeString(libName);
    SysFreeString(libDoc);

    Ptr<IDispatch> disp;
    ASSERT_HRESULT_SUCCEEDED(control->QueryInterface(IID_IDispatch, disp.OutVoid()));
    Ptr<ITypeInfo> iface;
    ASSERT_EQ(S_OK, disp->GetTypeInfo(0, LOCALE_USER_DEFAULT, iface.Out()));
    BSTR help = NULL;
    EXPECT_EQ(S_OK, iface->GetDocumentation(3, NULL, &help, NULL, NULL));
    EXPECT_STREQ(L"method GetNumPages", help);
    SysFreeString(help);
}

// Containers save a control with their document: its extent goes through
// a stream (the layer's version first) into a new control.
TEST_F(ControlTest, ItsExtentIsPersisted)
{
    Ptr<IOleObject> object;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IOleObject, object.OutVoid()));
    SIZEL size = {4000, 3000};
    ASSERT_EQ(S_OK, object->SetExtent(DVASPECT_CONTENT, &size));
    Ptr<IPersistStreamInit> persist;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IPersistStreamInit, persist.OutVoid()));
    Ptr<IStream> stream;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(NULL, TRUE, stream.Out()));
    ASSERT_EQ(S_OK, persist->Save(stream, TRUE));
    STATSTG stat;
    stream->Stat(&stat, STATFLAG_NONAME);
    EXPECT_EQ(12u, stat.cbSize.QuadPart);
    LARGE_INTEGER zero = {};
    stream->Seek(zero, STREAM_SEEK_SET, NULL);

    Ptr<IDQuireControl> other;
    ASSERT_EQ(S_OK, CreateByProgID(L"QuireControl.QuireControl", IID_IDQuireControl, other.OutVoid()));
    Ptr<IPersistStreamInit> otherPersist;
    ASSERT_EQ(S_OK, other->QueryInterface(IID_IPersistStreamInit, otherPersist.OutVoid()));
    ASSERT_EQ(S_OK, otherPersist->Load(stream));
    Ptr<IOleObject> otherObject;
    ASSERT_EQ(S_OK, other->QueryInterface(IID_IOleObject, otherObject.OutVoid()));
    SIZEL loaded = {0, 0};
    EXPECT_EQ(S_OK, otherObject->GetExtent(DVASPECT_CONTENT, &loaded));
    EXPECT_EQ(4000, loaded.cx);
    EXPECT_EQ(3000, loaded.cy);
    // What is not such a stream is refused.
    Ptr<IStream> empty;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(NULL, TRUE, empty.Out()));
    EXPECT_TRUE(FAILED(otherPersist->Load(empty)));
}

TEST(ControlRegistration, KeysOfTheClass)
{
    std::string clsid = "{19ACE2BA-3698-4628-86E5-1B05DC136866}";
    std::string key = kClsidKey;
    ExpectRegistry({
        {"QuireControl.QuireControl", NULL, "QuireControl Class"},
        {"QuireControl.QuireControl\\CLSID", NULL, clsid},
        {"QuireControl.QuireControl\\CurVer", NULL, "QuireControl.QuireControl.1"},
        {"QuireControl.QuireControl.1", NULL, "QuireControl Class"},
        {"QuireControl.QuireControl.1\\CLSID", NULL, clsid},
        {key, NULL, "QuireControl Class"},
        {key + "\\ProgID", NULL, "QuireControl.QuireControl.1"},
        {key + "\\VersionIndependentProgID", NULL, "QuireControl.QuireControl"},
        {key + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {key + "\\MiscStatus", NULL, "0"},
        {key + "\\MiscStatus\\1", NULL, "131473"},
        {key + "\\TypeLib", NULL, "{F63C7586-0E7D-4D27-987C-CCC5EBDD292D}"},
        {key + "\\Version", NULL, "1.0"},
        {"TypeLib\\{F63C7586-0E7D-4D27-987C-CCC5EBDD292D}\\1.0", NULL, "Quire Control 1.0 Type Library"},
    });
    for (const char* flag : {"Programmable", "Control", "Insertable"})
        EXPECT_TRUE(ClassesKeyExists(key + "\\" + flag)) << flag;

    // The toolbox bitmap is the module's own.
    HMODULE module = ServerModule(key, "crvQuire Control.dll", "Quire Control");
    ASSERT_NE((HMODULE)NULL, module);
    EXPECT_EQ(ClassesValue(key + "\\InprocServer32") + ", 101", ClassesValue(key + "\\ToolboxBitmap32"));
    HBITMAP toolbox = (HBITMAP)LoadImageA(module, MAKEINTRESOURCEA(101), IMAGE_BITMAP, 0, 0, 0);
    EXPECT_NE((HBITMAP)NULL, toolbox);
    BITMAP bm;
    if (toolbox != NULL && GetObjectA(toolbox, sizeof bm, &bm) == sizeof bm) {
        EXPECT_EQ(16, bm.bmWidth);
        EXPECT_EQ(15, bm.bmHeight);
    }
    DeleteObject(toolbox);
    FreeLibrary(module);

    // The misc status that containers read comes from the registration.
    ComScope com;
    DWORD status = 0;
    EXPECT_EQ(S_OK, OleRegGetMiscStatus(kControlClsid, DVASPECT_CONTENT, &status));
    EXPECT_EQ(0x20191u, status);
}

// After unregistration (the fixture's cleanup) nothing of the class is left.
TEST(Unregistered, NothingOfTheControlIsLeft)
{
    for (const char* key : {"QuireControl.QuireControl", "QuireControl.QuireControl.1", kClsidKey,
                            "TypeLib\\{F63C7586-0E7D-4D27-987C-CCC5EBDD292D}"})
        EXPECT_FALSE(ClassesKeyExists(key)) << key;
}

}  // namespace
