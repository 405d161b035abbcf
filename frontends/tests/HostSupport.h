// What the front ends' tests share: they are a host program of their own,
// on plain COM calls (no part of the component layer), that creates the
// components by ProgID, calls them through their vtables and by name
// through IDispatch, and makes its documents through the flat interface.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuireAdapter.h"
#include "QuireControl.h"

namespace fetest {

// COM in this thread for one test.
class ComScope
{
public:
    ComScope() { hr = OleInitialize(NULL); }
    ~ComScope()
    {
        if (SUCCEEDED(hr))
            OleUninitialize();
    }
    HRESULT hr;
};

// An interface pointer that releases itself.
template <class T>
class Ptr
{
public:
    Ptr() : p(NULL) {}
    ~Ptr() { Reset(); }
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    void Reset()
    {
        if (p != NULL)
            p->Release();
        p = NULL;
    }
    T** Out()
    {
        Reset();
        return &p;
    }
    void** OutVoid() { return (void**)Out(); }
    T* operator->() const { return p; }
    operator T*() const { return p; }
    T* p;
};

// A BSTR that frees itself.
class Bstr
{
public:
    explicit Bstr(const wchar_t* s) : b(s ? SysAllocString(s) : NULL) {}
    Bstr(const wchar_t* s, UINT n) : b(SysAllocStringLen(s, n)) {}
    explicit Bstr(const std::string& s);
    ~Bstr() { SysFreeString(b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    operator BSTR() const { return b; }
    BSTR b;
};

// Creates a component by its ProgID.
HRESULT CreateByProgID(const wchar_t* progID, REFIID iid, void** ppv);

// A method called by name through IDispatch: its dispatch identifier from
// GetIDsOfNames, the arguments in their natural order.  Out arguments are
// VT_BYREF variants.
HRESULT CallByName(IDispatch* disp, const wchar_t* name, std::vector<VARIANT> args,
                   VARIANT* result = NULL);
VARIANT ByRef(long* p);
VARIANT ByRef(VARIANT* p);
VARIANT Long(long v);
VARIANT String(BSTR b);  // not owned by the variant

// Files of the test's working folder.
std::string FullPath(const std::string& name);
std::string SamplePath(const std::string& name);  // made by the frontends_sample fixture
bool Exists(const std::string& path);
void Remove(const std::string& path);
std::vector<BYTE> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<BYTE>& bytes);

// A document of `pages` pages, page i a w_i x h 24-bit image at 150 dpi
// whose pixels come from (x, y, page); made through the flat building
// interface, left closed.
struct PageSpec
{
    int width;
    int height;
};
void MakeDocument(const std::string& path, const std::vector<PageSpec>& pages);
BYTE PatternValue(int x, int y, int page, int channel);

// Damaged forms of a good document.
enum Damage { TextFile, Truncated, ZeroedMiddle, EmptyFile };
void MakeDamaged(const std::string& good, const std::string& path, Damage how);

// Frees a page the adapter handed out as a host must: the image object
// (the image record's reference), every record and the array.  The number
// of references left on the image object goes to imageRefs.
void FreeRecords(VARIANT& page, ULONG* imageRefs = NULL);

// A packed bitmap in global memory, read back.
struct Packed
{
    bool valid = false;
    BITMAPINFOHEADER header = {};
    std::vector<BYTE> bits;  // the rows as stored
    int Stride() const { return ((header.biWidth * header.biBitCount + 31) / 32) * 4; }
    // Blue, green, red of a 24-bit pixel, (0, 0) the top row.
    const BYTE* Pixel(int x, int y) const;
};
Packed ReadPacked(HGLOBAL h);

// What the process holds.  The platform here counts no handles or GUI
// objects for a process (those calls answer 0), so kernel handles show as
// the value the next new handle gets (handles are reused lowest first: a
// leak pushes it up); memory as the bytes in use in every heap of the
// process and its committed private pages.
struct Usage
{
    DWORD nextHandle;
    SIZE_T heapBytes;
    SIZE_T committed;
};
Usage CurrentUsage();

// The value of a registry key or value under HKEY_CLASSES_ROOT; "<absent>"
// when it does not exist.
std::string ClassesValue(const std::string& key, const char* value = NULL);
bool ClassesKeyExists(const std::string& key);

// Registry values a registration must have written.
struct RegistryValue
{
    std::string key;
    const char* value;  // NULL: the key's default value
    std::string expected;
};
void ExpectRegistry(const std::vector<RegistryValue>& values);

// The path of the class's server, checked to end in dllName; its project
// name (string 100) checked too.  The module is loaded as data.
HMODULE ServerModule(const std::string& clsidKey, const std::string& dllName, const char* project);

}  // namespace fetest
