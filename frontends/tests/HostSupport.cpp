/*
 * Lets the front end tests act as a COM host: they create servers by ProgID, call methods by name
 * and unpack the bitmaps and records that come back. It also writes documents whose pixels can be
 * computed again with PatternValue, makes damaged copies of them, samples the process's resource
 * use and reads the servers' registration. MakeDocument works through the library's flat interface
 * and closes the document when it is done.
 */
#include "HostSupport.h"

#include <QuireFlat.h>

#include <fstream>
#include <iterator>

namespace fetest {

// The first call only measures. The explicit size keeps NULs inside the string, and an empty
// string gives an empty BSTR, not a null one.
Bstr::Bstr(const std::string& s) : b(NULL)
{
    int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), (int)s.size(), NULL, 0);
    b = SysAllocStringLen(NULL, (UINT)n);
    if (b != NULL && n > 0)
        MultiByteToWideChar(CP_ACP, 0, s.c_str(), (int)s.size(), b, n);
}

HRESULT CreateByProgID(const wchar_t* progID, REFIID iid, void** ppv)
{
    *ppv = NULL;
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progID, &clsid);
    if (FAILED(hr))
        return hr;
    return CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, iid, ppv);
}

// Makes a late-bound call with the arguments in declaration order. The VARIANTs are copied
// shallowly and none is cleared here, so the caller still owns any strings in them.
HRESULT CallByName(IDispatch* disp, const wchar_t* name, std::vector<VARIANT> args, VARIANT* result)
{
    DISPID id;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return hr;
    // IDispatch expects the last argument first, so {a, b, c} is sent as {c, b, a}.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params = {reversed.empty() ? NULL : reversed.data(), NULL, (UINT)reversed.size(), 0};
    EXCEPINFO info;
    // Fields the server leaves alone must be null, because the three strings are freed below
    // whatever the outcome.
    memset(&info, 0, sizeof info);
    UINT argErr = 0;
    hr = disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, &info,
                      &argErr);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    // A method's failure comes back as an exception with its code.
    if (hr == DISP_E_EXCEPTION && info.scode != 0)
        hr = info.scode;
    return hr;
}

// The server writes through this pointer, so the variable must outlive the call.
VARIANT ByRef(long* p)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_I4;
    v.plVal = p;
    return v;
}

VARIANT ByRef(VARIANT* p)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = p;
    return v;
}

VARIANT Long(long value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// The string is borrowed, not copied. Clearing this VARIANT would free the caller's BSTR.
VARIANT String(BSTR b)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = b;
    return v;
}

std::string FullPath(const std::string& name)
{
    char buffer[MAX_PATH];
    DWORD n = GetFullPathNameA(name.c_str(), MAX_PATH, buffer, NULL);
    // 0 means failure, and a value of MAX_PATH or more means the buffer was too small; the name
    // then comes back unchanged.
    return n > 0 && n < MAX_PATH ? std::string(buffer) : name;
}

std::string SamplePath(const std::string& name)
{
    return FullPath("..\\frontends_sample\\" + name);
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Remove(const std::string& path)
{
    DeleteFileA(path.c_str());
}

std::vector<BYTE> ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as empty, just like one with no bytes.
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// Values stay within 30 to 229. For example x 16, y 8, page 1, channel 2 gives 74 + 59 + 83 + 202
// = 418, then 18 after the remainder, and so 48.
BYTE PatternValue(int x, int y, int page, int channel)
{
    // Flat 8 x 8 blocks: what a lossy page coding keeps well.
    return (BYTE)(30 + ((x / 8) * 37 + (y / 8) * 59 + page * 83 + channel * 101) % 200);
}

namespace {

void WriteBmp(const std::string& path, int w, int h, int page)
{
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
    const int stride = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    memset(&fh, 0, sizeof fh);
    memset(&ih, 0, sizeof ih);
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = (DWORD)(stride * h);
    // 150 pixels per inch as pixels per metre, rounded: 5905.
    ih.biXPelsPerMeter = ih.biYPelsPerMeter = (LONG)(150 * 39.3696 + 0.5);
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + ih.biSizeImage;
    std::vector<BYTE> bytes((const BYTE*)&fh, (const BYTE*)&fh + sizeof fh);
    bytes.insert(bytes.end(), (const BYTE*)&ih, (const BYTE*)&ih + sizeof ih);
    // A positive height means the bottom row is stored first. The pattern still gets the row
    // counted from the top, so y 0 is the top of the page.
    for (int row = h - 1; row >= 0; row--) {
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++)
                bytes.push_back(PatternValue(x, row, page, c));
        bytes.insert(bytes.end(), (size_t)(stride - w * 3), 0);
    }
    WriteFile(path, bytes);
}

}  // namespace

// The ASSERT macros return from this function only; a calling test goes on unless it checks for
// the failure itself.
void MakeDocument(const std::string& path, const std::vector<PageSpec>& pages)
{
    Remove(path);
    std::string bmp = path + ".bmp";
    ASSERT_EQ(0u, Create(path.c_str()));
    ASSERT_EQ(0u, BeginQuireDoc());
    for (size_t i = 0; i < pages.size(); i++) {
        // Pages are measured in 1440 units per inch and drawn at 150 pixels per inch, so 300
        // pixels make 2880. Multiplying first keeps the integer division from dropping the
        // fraction early.
        RECT page = {0, 0, pages[i].width * 1440 / 150, pages[i].height * 1440 / 150};
        ASSERT_EQ(0u, BeginQuirePage((int)i + 1, &page));
        // The pattern's page number counts from 1, like the document's.
        WriteBmp(bmp, pages[i].width, pages[i].height, (int)i + 1);
        ASSERT_EQ(0u, PageDIB(bmp.c_str()));
        ASSERT_EQ(0u, EndQuirePage());
    }
    ASSERT_EQ(0u, EndQuireDoc());
    Close();
    Remove(bmp);
}

void MakeDamaged(const std::string& good, const std::string& path, Damage how)
{
    std::vector<BYTE> bytes = ReadFile(good);
    switch (how) {
    case TextFile:
        bytes.assign((const BYTE*)"This is not a document.\r\n", (const BYTE*)"This is not a document.\r\n" + 25);
        break;
    case Truncated:
        bytes.resize(bytes.size() / 3);
        break;
    case ZeroedMiddle:
        // The first and last 512 bytes survive: a 2000-byte file loses bytes 512 to 1487.
        for (size_t i = 512; i < bytes.size() - 512; i++)
            bytes[i] = 0;
        break;
    case EmptyFile:
        bytes.clear();
        break;
    }
    WriteFile(path, bytes);
}

// Frees what GetPage hands to its host: the image object, the records and the array. imageRefs
// gets the count left after the release, where 0 means nobody else held the image.
void FreeRecords(VARIANT& page, ULONG* imageRefs)
{
    if (page.vt == (VT_ARRAY | VT_I4)) {
        // If the bound cannot be read, -1 keeps the loop from running.
        LONG upper = -1;
        SafeArrayGetUBound(page.parray, 1, &upper);
        for (LONG i = 0; i <= upper; i++) {
            LONG h = 0;
            SafeArrayGetElement(page.parray, &i, &h);
            const LONG* w = (const LONG*)(LONG_PTR)h;
            // 136 bytes are 34 LONGs, just enough for w[33] to exist. The object must be released
            // before its record is freed, since the record holds the only pointer to it here.
            if (w != NULL && GlobalSize((HGLOBAL)w) >= 136 && w[1] == 3) {
                ULONG left = ((IUnknown*)(LONG_PTR)w[33])->Release();
                if (imageRefs != NULL)
                    *imageRefs = left;
            }
            GlobalFree((HGLOBAL)(LONG_PTR)h);
        }
    }
    // This destroys the array but not the blocks its numbers stand for. It also empties the
    // VARIANT, so a second call finds nothing to free.
    VariantClear(&page);
}

const BYTE* Packed::Pixel(int x, int y) const
{
    int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // With a positive height the rows run bottom up: in a 10-row image y 0 is row 9. The 3 bytes
    // per pixel make this fit 24-bit images only.
    int row = header.biHeight < 0 ? y : height - 1 - y;
    return &bits[(size_t)row * Stride() + (size_t)x * 3];
}

Packed ReadPacked(HGLOBAL h)
{
    Packed p;
    if (h == NULL)
        return p;
    SIZE_T size = GlobalSize(h);
    const BYTE* data = (const BYTE*)GlobalLock(h);
    if (data == NULL || size < sizeof(BITMAPINFOHEADER))
        return p;
    memcpy(&p.header, data, sizeof p.header);
    // A zero biClrUsed means the full palette, so 8 bits give 256 entries of 4 bytes, or 1024
    // bytes before the rows.
    size_t colours = p.header.biBitCount <= 8 ? (p.header.biClrUsed ? p.header.biClrUsed : 1u << p.header.biBitCount) : 0;
    size_t offset = p.header.biSize + colours * 4;
    int height = p.header.biHeight < 0 ? -p.header.biHeight : p.header.biHeight;
    size_t rows = (size_t)p.Stride() * (size_t)height;
    // Rows are copied only when the block really holds them all; otherwise valid is not set.
    if (p.header.biSize >= sizeof(BITMAPINFOHEADER) && offset + rows <= size) {
        p.bits.assign(data + offset, data + offset + rows);
        p.valid = true;
    }
    GlobalUnlock(h);
    return p;
}

Usage CurrentUsage()
{
    Usage u;
    // The value of a fresh handle serves as the sample. It is closed at once so that measuring
    // does not use up a handle itself.
    HANDLE probe = CreateEventA(NULL, FALSE, FALSE, NULL);
    u.nextHandle = (DWORD)(ULONG_PTR)probe;
    CloseHandle(probe);

    u.heapBytes = 0;
    HANDLE heaps[256];
    DWORD n = GetProcessHeaps(256, heaps);
    // GetProcessHeaps returns the number of heaps even when it exceeds the array, hence the second
    // limit.
    for (DWORD i = 0; i < n && i < 256; i++) {
        // The lock keeps other threads from changing the heap during the walk. A heap that cannot
        // be locked is left out of the sum.
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = NULL;
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                u.heapBytes += entry.cbData;
        HeapUnlock(heaps[i]);
    }

    u.committed = 0;
    MEMORY_BASIC_INFORMATION mbi;
    // Steps through the address space region by region, counting committed private memory but not
    // mapped files or images. The check on next ends the walk if the address wraps at the top.
    for (BYTE* p = NULL; VirtualQuery(p, &mbi, sizeof mbi) == sizeof mbi;) {
        if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE)
            u.committed += mbi.RegionSize;
        BYTE* next = (BYTE*)mbi.BaseAddress + mbi.RegionSize;
        if (next <= p)
            break;
        p = next;
    }
    return u;
}

std::string ClassesValue(const std::string& key, const char* value)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "<absent>";
    char buffer[1024];
    // One byte is held back because a registry string may be stored without its NUL; the
    // terminator is added below.
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(h, value, NULL, &type, (BYTE*)buffer, &size);
    RegCloseKey(h);
    // A missing key, a missing value and a value of another type all read as "<absent>", so a test
    // can expect absence like any other text. A null value name reads the key's default.
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return "<absent>";
    buffer[size < sizeof buffer ? size : sizeof buffer - 1] = 0;
    return buffer;
}

bool ClassesKeyExists(const std::string& key)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

void ExpectRegistry(const std::vector<RegistryValue>& values)
{
    for (const RegistryValue& v : values)
        EXPECT_EQ(v.expected, ClassesValue(v.key, v.value)) << v.key << (v.value ? "\\" : "")
                                                            << (v.value ? v.value : "");
}

HMODULE ServerModule(const std::string& clsidKey, const std::string& dllName, const char* project)
{
    std::string server = ClassesValue(clsidKey + "\\InprocServer32");
    EXPECT_GT(server.size(), dllName.size());
    // Without this return the subtraction below would wrap for a path shorter than the DLL's name.
    if (server.size() <= dllName.size())
        return NULL;
    EXPECT_EQ(dllName, server.substr(server.size() - dllName.size()));
    // Loading as a data file gives access to the resources without running DllMain. The caller
    // gets the module and has to free it.
    HMODULE module = LoadLibraryExA(server.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE((HMODULE)NULL, module);
    char name[64] = "";
    if (module != NULL) {
        // String 100 is IDS_PROJNAME in both servers' resources. If it cannot be read, name stays
        // empty and the comparison below reports it.
        EXPECT_GT(LoadStringA(module, 100, name, sizeof name), 0);
    }
    EXPECT_STREQ(project, name);
    return module;
}

}  // namespace fetest
