// olecontainer: the test container as a command, for trying a server by hand.
//   olecontainer embed PROGID FILE        new object in a compound file, saved
//   olecontainer draw FILE                reloads it and draws it from its cache
//   olecontainer running FILE             is a document of that file running?
//   olecontainer call PROGID NAME [ARG]   calls an automation member by name
#include "OleContainer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

using namespace olecontainer;

namespace {

// Takes text in the system ANSI code page, as main's argv holds it, and returns UTF-16 for the OLE
// calls.
std::wstring Wide(const char* psz)
{
    // The length -1 makes the count include the terminating null: "abc" gives n = 4, and the
    // resize below cuts the string back to 3. If the conversion fails, n is 0 and the
    // one-character buffer ends up as an empty string.
    int n = MultiByteToWideChar(CP_ACP, 0, psz, -1, NULL, 0);
    std::wstring w(n > 0 ? (size_t)n : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, psz, -1, &w[0], n);
    w.resize(wcslen(w.c_str()));
    return w;
}

int Fail(const char* what, HRESULT hr)
{
    fprintf(stderr, "olecontainer: %s failed (0x%08lX)\n", what, (unsigned long)hr);
    return 1;
}

int Usage()
{
    fprintf(stderr, "usage: olecontainer embed PROGID FILE | draw FILE | running FILE"
                    " | call PROGID NAME [ARG]\n");
    return 2;
}

// The command, with the container's objects gone before OLE is.
int Run(int argc, char** argv)
{
    std::string cmd = argv[1];
    int rc = 0;
    Frame frame;
    frame.Create();
    // Declared after frame, so it is destroyed first and its pointer to the frame stays valid
    // throughout its life.
    Site site(&frame);
    if (cmd == "embed" && argc == 4)
    {
        CLSID clsid;
        HRESULT hr = CLSIDFromProgID(Wide(argv[2]).c_str(), &clsid);
        IStorage* pRoot = NULL;
        IOleObject* pObject = NULL;
        // Each step runs only if the one before succeeded, so hr keeps the first failure for the
        // report, while the cleanup below runs either way.
        if (SUCCEEDED(hr))
            hr = InsertObject(clsid, Wide(argv[3]).c_str(), &site, &pRoot, &pObject);
        if (SUCCEEDED(hr))
            hr = SaveObject(pObject, pRoot, site.m_pStorage);
        CloseObject(pObject);
        if (pRoot != NULL)
            pRoot->Release();
        rc = FAILED(hr) ? Fail("embed", hr) : 0;
    }
    else if (cmd == "draw" && argc == 3)
    {
        IStorage* pRoot = NULL;
        IOleObject* pObject = NULL;
        HRESULT hr = LoadObject(Wide(argv[2]).c_str(), &site, &pRoot, &pObject);
        std::vector<DWORD> pixels;
        if (SUCCEEDED(hr))
            hr = DrawObject(pObject, 200, 150, &pixels);
        if (SUCCEEDED(hr))
        {
            size_t nInk = 0;
            // The whole DWORD is compared, so a white pixel with a nonzero top byte would count as
            // ink.
            for (DWORD p : pixels)
                nInk += p != 0xFFFFFF;
            printf("drawn: %u of %u pixels not white\n", (unsigned)nInk, (unsigned)pixels.size());
        }
        CloseObject(pObject);
        if (pRoot != NULL)
            pRoot->Release();
        rc = FAILED(hr) ? Fail("draw", hr) : 0;
    }
    else if (cmd == "running" && argc == 3)
    {
        IUnknown* pUnk = NULL;
        HRESULT hr = FindRunning(Wide(argv[2]).c_str(), &pUnk);
        // Only S_OK counts as running; an error code also prints "not running" and exits with 1,
        // with no message on stderr.
        printf(hr == S_OK ? "running\n" : "not running\n");
        if (pUnk != NULL)
            pUnk->Release();
        rc = hr == S_OK ? 0 : 1;
    }
    else if (cmd == "call" && (argc == 4 || argc == 5))
    {
        CLSID clsid;
        IDispatch* pDisp = NULL;
        HRESULT hr = CLSIDFromProgID(Wide(argv[2]).c_str(), &clsid);
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(clsid, NULL, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER,
                                  IID_IDispatch, (void**)&pDisp);
        std::vector<VARIANT> args;
        if (argc == 5)
        {
            VARIANT v;
            VariantInit(&v);
            V_VT(&v) = VT_BSTR;
            V_BSTR(&v) = SysAllocString(Wide(argv[4]).c_str());
            // The vector's copy shares the BSTR with v, so only the copy is cleared, in the loop
            // after the call; clearing v too would free the string twice.
            args.push_back(v);
        }
        VARIANT result;
        VariantInit(&result);
        if (SUCCEEDED(hr))
            hr = CallByName(pDisp, Wide(argv[3]).c_str(), DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                            args, &result);
        // A result with no text form prints nothing, yet the command still succeeds, because hr
        // keeps the outcome of the call itself.
        if (SUCCEEDED(hr) && SUCCEEDED(VariantChangeType(&result, &result, 0, VT_BSTR)))
            printf("%ls\n", V_BSTR(&result) != NULL ? V_BSTR(&result) : L"");
        VariantClear(&result);
        for (VARIANT& v : args)
            VariantClear(&v);
        if (pDisp != NULL)
            pDisp->Release();
        rc = FAILED(hr) ? Fail("call", hr) : 0;
    }
    else
        rc = Usage();
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    // Run reads argv[1] unchecked, and the shortest commands, draw and running, need three
    // arguments.
    if (argc < 3)
        return Usage();
    if (FAILED(OleInitialize(NULL)))
        return Fail("OleInitialize", E_FAIL);
    int rc = Run(argc, argv);
    OleUninitialize();
    return rc;
}
