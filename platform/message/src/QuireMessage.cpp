// The message component: a hand-written IDispatch over MessageBoxIndirect,
// its class factory and its registration.
#include "QuireMessage.h"
#include <ole2.h>
#include <olectl.h>
#include <oleauto.h>
#include <new>
#include <string>

namespace {

// DllMain sets this before other code here uses it. Registration needs it to find the path of this
// DLL, since a null module handle would name the host program instead.
HINSTANCE g_hModule = NULL;
LONG g_nLocks = 0;   // live objects and server locks

const struct { const wchar_t* name; DISPID id; } s_names[] = {
    {L"Owner", DISPID_QMSG_OWNER},        {L"Text", DISPID_QMSG_TEXT},
    {L"Caption", DISPID_QMSG_CAPTION},    {L"DefaultButton", DISPID_QMSG_BUTTON},
    {L"Style", DISPID_QMSG_STYLE},        {L"Show", DISPID_QMSG_SHOW},
    {L"Help", DISPID_QMSG_HELP},          {L"TitleId", DISPID_QMSG_TITLEID},
};

// Any value without a case of its own, QMSG_PLAIN and numbers such as 42 included, gives a plain
// box with OK. Invoke can therefore store the style unchecked.
UINT StyleFlags(long nStyle)
{
    switch (nStyle)
    {
    case QMSG_INFORMATION: return MB_OK | MB_ICONINFORMATION;
    case QMSG_WARNING:     return MB_OK | MB_ICONWARNING;
    case QMSG_ERROR:       return MB_OK | MB_ICONERROR;
    case QMSG_YESNO:       return MB_YESNO | MB_ICONQUESTION;
    case QMSG_YESNOCANCEL: return MB_YESNOCANCEL | MB_ICONQUESTION;
    case QMSG_OKCANCEL:    return MB_OKCANCEL | MB_ICONWARNING;
    case QMSG_RETRYCANCEL: return MB_RETRYCANCEL | MB_ICONWARNING;
    default:               return MB_OK;
    }
}

// The Help button opens the topic of the box's help file.
struct CHelpTopic
{
    std::wstring file;
};
// The message box callback receives no pointer of the caller's, so Show leaves the current box's
// topic here. Being per thread, it keeps boxes open on different threads apart.
thread_local const CHelpTopic* t_pHelp = NULL;

// The file comes from t_pHelp, while the context number travels through the box itself: Show puts
// it in dwContextHelpId and it comes back as dwContextId.
void CALLBACK OnHelp(LPHELPINFO pInfo)
{
    if (t_pHelp != NULL && !t_pHelp->file.empty())
        ::WinHelpW((HWND)pInfo->hItemHandle, t_pHelp->file.c_str(), HELP_CONTEXT,
                   pInfo->dwContextId);
}

std::wstring ProgramTitle(long nTitleId)
{
    HINSTANCE hProgram = ::GetModuleHandleW(NULL);
    // String resource identifiers are 16 bits wide. Zero, negative and larger values go straight
    // to the file name.
    if (nTitleId > 0 && nTitleId <= 0xFFFF)
    {
        const wchar_t* p = NULL;
        // With a buffer size of 0, LoadStringW stores in p a pointer to the resource text itself
        // and returns its length. That text need not end in a null, so the string is built from
        // pointer and length.
        int n = ::LoadStringW(hProgram, (UINT)nTitleId, (LPWSTR)&p, 0);
        if (n > 0)
            return std::wstring(p, (size_t)n);
    }
    wchar_t sz[MAX_PATH];
    // A result of MAX_PATH means the path was cut off and 0 means failure. Both leave the name,
    // and so the title, empty.
    DWORD n = ::GetModuleFileNameW(hProgram, sz, MAX_PATH);
    std::wstring name(sz, n < MAX_PATH ? n : 0);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so nothing is erased.
    // For example, C:\Apps\view.exe becomes view.exe here and view on the next line; a name
    // without a dot stays whole.
    name.erase(0, name.find_last_of(L"\\/") + 1);
    return name.substr(0, name.find_last_of(L'.'));
}

class CMessage : public IDispatch
{
public:
    // A new object starts with one reference, which CreateInstance gives up after its
    // QueryInterface. Counting the object in g_nLocks keeps DllCanUnloadNow from answering S_OK
    // while it lives.
    CMessage() : m_nRefs(1) { ::InterlockedIncrement(&g_nLocks); }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == NULL)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch)
        {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)::InterlockedIncrement(&m_nRefs); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because m_nRefs no longer exists once the object has
        // deleted itself.
        LONG n = ::InterlockedDecrement(&m_nRefs);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }

    // IDispatch: no type information, names through the table above.
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override
    {
        if (pctinfo == NULL)
            return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override
    {
        if (ppTInfo != NULL)
            *ppTInfo = NULL;
        return DISP_E_BADINDEX;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                               DISPID* rgDispId) override
    {
        if (rgszNames == NULL || rgDispId == NULL)
            return E_POINTER;
        // One unknown name makes the whole call fail, yet the other entries are still filled in.
        // Asking for Show with an argument name x gives 8 and DISPID_UNKNOWN, and answers
        // DISP_E_UNKNOWNNAME.
        HRESULT hr = S_OK;
        for (UINT i = 0; i < cNames; i++)
        {
            rgDispId[i] = DISPID_UNKNOWN;
            // Only the member's name; it has no named arguments.
            if (i == 0 && rgszNames[0] != NULL)
                for (const auto& entry : s_names)
                    if (_wcsicmp(entry.name, rgszNames[0]) == 0)
                        rgDispId[0] = entry.id;
            if (rgDispId[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD wFlags, DISPPARAMS* pParams,
                        VARIANT* pResult, EXCEPINFO*, UINT* puArgErr) override;

private:
    // Private, so that clients of the class end an object through Release and not by deleting it.
    virtual ~CMessage() { ::InterlockedDecrement(&g_nLocks); }

    // Argument i of the call, in the order the method declares them.
    static HRESULT Arg(DISPPARAMS* pParams, UINT i, VARTYPE vt, VARIANT& out, UINT* puArgErr);
    long Show();

    LONG m_nRefs;
    HWND m_hOwner = NULL;
    std::wstring m_text;
    std::wstring m_caption;
    // Tells a caption set to the empty string, which is shown as such, from no caption at all,
    // which brings in the program's title.
    bool m_bCaption = false;
    // Kept as given; Show ignores values outside 1 to 3, which leaves the first button as the
    // default.
    long m_nDefaultButton = 0;
    long m_nStyle = QMSG_PLAIN;
    CHelpTopic m_help;
    DWORD m_nHelpContext = 0;
    long m_nTitleId = 0;
};

HRESULT CMessage::Arg(DISPPARAMS* pParams, UINT i, VARTYPE vt, VARIANT& out, UINT* puArgErr)
{
    // For Help("a.hlp", 7) the array holds 7 at index 0 and the file at index 1, so argument 0 is
    // found at 2 - 1 - 0 = 1. The index must be below cArgs, which Invoke ensures by checking the
    // count first.
    UINT nIndex = pParams->cArgs - 1 - i;   // arguments come last first
    ::VariantInit(&out);
    VARIANT* pIn = &pParams->rgvarg[nIndex];
    // A client may pass a variable as a reference to another VARIANT; the conversion then works on
    // the value behind it.
    if (V_VT(pIn) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(pIn) != NULL)
        pIn = V_VARIANTREF(pIn);
    HRESULT hr = ::VariantChangeType(&out, pIn, 0, vt);
    if (FAILED(hr))
    {
        // The caller learns the position in rgvarg, not the position in the declaration.
        if (puArgErr != NULL)
            *puArgErr = nIndex;
        // Other conversion failures, a number too large for a long among them, are reported as a
        // type mismatch.
        return hr == E_OUTOFMEMORY ? hr : DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

STDMETHODIMP CMessage::Invoke(DISPID id, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pParams,
                              VARIANT* pResult, EXCEPINFO*, UINT* puArgErr)
{
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (pParams == NULL || (pParams->cArgs > 0 && pParams->rgvarg == NULL))
        return E_INVALIDARG;
    // Property assignment is accepted as well as a method call, so a client can also write Text =
    // "..." in its own syntax. A pure property read is refused.
    if (!(wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYPUT)))
        return DISP_E_MEMBERNOTFOUND;
    // An assignment carries its value as a named argument (DISPID_PROPERTYPUT), so named arguments
    // pass only with that flag.
    if (pParams->cNamedArgs > 0 && !(wFlags & DISPATCH_PROPERTYPUT))
        return DISP_E_NONAMEDARGS;

    // This switch fixes the argument count and the type of the first argument; a second one is
    // always a long. A new member needs a case here as well as in the switch that carries it out.
    UINT nArgs;
    VARTYPE vt0 = VT_I4;
    switch (id)
    {
    case DISPID_QMSG_SHOW:    nArgs = 0; break;
    case DISPID_QMSG_HELP:    nArgs = 2; vt0 = VT_BSTR; break;
    case DISPID_QMSG_TEXT:
    case DISPID_QMSG_CAPTION: nArgs = 1; vt0 = VT_BSTR; break;
    case DISPID_QMSG_OWNER:
    case DISPID_QMSG_BUTTON:
    case DISPID_QMSG_STYLE:
    case DISPID_QMSG_TITLEID: nArgs = 1; break;
    default:                  return DISP_E_MEMBERNOTFOUND;
    }
    if (pParams->cArgs != nArgs)
        return DISP_E_BADPARAMCOUNT;

    // All arguments are converted before any field changes, so a call that fails leaves the
    // object's settings as they were.
    VARIANT v0, v1;
    ::VariantInit(&v0);
    ::VariantInit(&v1);
    HRESULT hr = S_OK;
    if (nArgs >= 1)
        hr = Arg(pParams, 0, vt0, v0, puArgErr);
    if (SUCCEEDED(hr) && nArgs == 2)
        hr = Arg(pParams, 1, VT_I4, v1, puArgErr);
    if (FAILED(hr))
    {
        ::VariantClear(&v0);
        return hr;
    }

    switch (id)
    {
    case DISPID_QMSG_OWNER:
        // Window handles have only 32 significant bits, so a long can carry one even in a 64-bit
        // process.
        m_hOwner = (HWND)(LONG_PTR)V_I4(&v0);
        break;
    case DISPID_QMSG_TEXT:
        // A null BSTR stands for an empty string in automation, but assign needs a real pointer.
        m_text.assign(V_BSTR(&v0) != NULL ? V_BSTR(&v0) : L"");
        break;
    case DISPID_QMSG_CAPTION:
        m_caption.assign(V_BSTR(&v0) != NULL ? V_BSTR(&v0) : L"");
        m_bCaption = true;
        break;
    case DISPID_QMSG_BUTTON:
        m_nDefaultButton = V_I4(&v0);
        break;
    case DISPID_QMSG_STYLE:
        m_nStyle = V_I4(&v0);
        break;
    case DISPID_QMSG_HELP:
        // An empty file name takes the Help button away again, because Show adds it only when
        // there is a file.
        m_help.file.assign(V_BSTR(&v0) != NULL ? V_BSTR(&v0) : L"");
        m_nHelpContext = (DWORD)V_I4(&v1);
        break;
    case DISPID_QMSG_TITLEID:
        m_nTitleId = V_I4(&v0);
        break;
    case DISPID_QMSG_SHOW:
    {
        long nButton = Show();
        // A caller that wants no answer may pass null; the box has been shown all the same.
        if (pResult != NULL)
        {
            ::VariantInit(pResult);
            V_VT(pResult) = VT_I4;
            V_I4(pResult) = nButton;
        }
        break;
    }
    }
    ::VariantClear(&v0);
    ::VariantClear(&v1);
    return S_OK;
}

long CMessage::Show()
{
    // This local has to live until the box closes, since params holds only a pointer to its
    // characters.
    std::wstring caption = m_bCaption ? m_caption : ProgramTitle(m_nTitleId);
    MSGBOXPARAMSW params = {};
    params.cbSize = sizeof(params);
    // A window destroyed since Owner was called is passed over in favour of the active window,
    // which may itself be null.
    params.hwndOwner = m_hOwner != NULL && ::IsWindow(m_hOwner) ? m_hOwner : ::GetActiveWindow();
    params.hInstance = g_hModule;
    params.lpszText = m_text.c_str();
    params.lpszCaption = caption.c_str();
    params.dwStyle = StyleFlags(m_nStyle) | MB_SETFOREGROUND;
    if (params.hwndOwner == NULL)
        params.dwStyle |= MB_TASKMODAL;   // still modal to the thread's windows
    // The default button flags are multiples of MB_DEFBUTTON2 (0x100): 1 gives 0x100 for the
    // second button, 3 gives 0x300 for the fourth.
    if (m_nDefaultButton > 0 && m_nDefaultButton <= 3)
        params.dwStyle |= (UINT)m_nDefaultButton * MB_DEFBUTTON2;
    if (!m_help.file.empty())
    {
        params.dwStyle |= MB_HELP;
        params.dwContextHelpId = m_nHelpContext;
        params.lpfnMsgBoxCallback = OnHelp;
    }
    // The box runs a message loop, in which another Show can start on the same thread. Saving and
    // restoring the pointer gives the outer box its own topic back when the inner one ends.
    const CHelpTopic* pOuter = t_pHelp;
    t_pHelp = &m_help;
    int nButton = ::MessageBoxIndirectW(&params);
    t_pHelp = pOuter;
    return nButton;
}

class CMessageFactory : public IClassFactory
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == NULL)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory)
        {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    // One static factory for the life of the module.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    // The counts are constants because the object is never freed; what holds the module in memory
    // is g_nLocks, through LockServer and live messages.
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) override
    {
        if (ppv == NULL)
            return E_POINTER;
        *ppv = NULL;
        if (pOuter != NULL)
            return CLASS_E_NOAGGREGATION;
        // The nothrow form turns lack of memory into a result code, as no C++ exception may cross
        // a COM call.
        CMessage* pMessage = new (std::nothrow) CMessage;
        if (pMessage == NULL)
            return E_OUTOFMEMORY;
        HRESULT hr = pMessage->QueryInterface(riid, ppv);
        // After a successful QueryInterface this leaves the caller's reference as the only one.
        // After a failed one it drops the count to 0 and destroys the object.
        pMessage->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL fLock) override
    {
        if (fLock)
            ::InterlockedIncrement(&g_nLocks);
        else
            ::InterlockedDecrement(&g_nLocks);
        return S_OK;
    }
};

CMessageFactory s_factory;

std::wstring ClassKey()
{
    // The text form of a GUID, braces included, takes 38 characters and a terminator.
    wchar_t szClsid[40];
    ::StringFromGUID2(CLSID_QuireMessage, szClsid, 40);
    return std::wstring(L"CLSID\\") + szClsid;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
    {
        g_hModule = hInstance;
        ::DisableThreadLibraryCalls(hInstance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    *ppv = NULL;
    if (rclsid != CLSID_QuireMessage)
        return CLASS_E_CLASSNOTAVAILABLE;
    return s_factory.QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow()
{
    return g_nLocks == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer()
{
    wchar_t szPath[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(g_hModule, szPath, MAX_PATH);
    // A truncated path is refused, since registering it would point COM at a file that does not
    // exist.
    if (n == 0 || n >= MAX_PATH)
        return SELFREG_E_CLASS;
    std::wstring key = ClassKey();
    HKEY hKey = NULL;
    LONG rc = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, (key + L"\\InprocServer32").c_str(), 0, NULL,
                                0, KEY_WRITE, NULL, &hKey, NULL);
    if (rc == ERROR_SUCCESS)
    {
        static const wchar_t szModel[] = L"Apartment";
        // The count n leaves out the terminator, which a REG_SZ value must include, hence n + 1.
        rc = ::RegSetValueExW(hKey, NULL, 0, REG_SZ, (const BYTE*)szPath,
                              (n + 1) * sizeof(wchar_t));
        if (rc == ERROR_SUCCESS)
            rc = ::RegSetValueExW(hKey, L"ThreadingModel", 0, REG_SZ, (const BYTE*)szModel,
                                  sizeof(szModel));
        ::RegCloseKey(hKey);
    }
    return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer()
{
    LONG rc = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey().c_str());
    // A key that is already gone counts as success, so unregistering twice does no harm.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
