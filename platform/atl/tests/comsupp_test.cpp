// The compiler's COM support with the toolchain's headers and our support
// library: string and variant wrappers, smart pointers, raised errors.
#include <comdef.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Offers error information for IPersist only.
class ErrorSource : public IPersist, public ISupportErrorInfo
{
public:
    // The class has two IUnknown bases. IUnknown is answered through the IPersist branch each
    // time, so the object keeps a single identity.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = NULL;
        if (riid == IID_IUnknown || riid == IID_IPersist)
            *ppv = static_cast<IPersist*>(this);
        else if (riid == IID_ISupportErrorInfo)
            *ppv = static_cast<ISupportErrorInfo*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Never deletes: the tests keep the object on the stack and use the count only to find
    // references that were not given back.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override
    {
        return riid == IID_IPersist ? S_OK : S_FALSE;
    }
    long refs = 1;
};

// Leaves an error object with this text on the calling thread. SetErrorInfo takes its own
// reference, so both local ones are released here.
void SetError(LPCOLESTR text)
{
    ICreateErrorInfo* pcei = NULL;
    ASSERT_EQ(S_OK, CreateErrorInfo(&pcei));
    pcei->SetDescription(const_cast<LPOLESTR>(text));
    IErrorInfo* pei = NULL;
    pcei->QueryInterface(IID_IErrorInfo, (void**)&pei);
    SetErrorInfo(0, pei);
    pei->Release();
    pcei->Release();
}

// Defines IPersistPtr, the smart pointer type used below.
_COM_SMARTPTR_TYPEDEF(IPersist, __uuidof(IPersist));

}  // namespace

TEST(ComSupport, StringsConvertThroughTheAnsiCodePage)
{
    _bstr_t fromAnsi("r\xe9sum\xe9");
    EXPECT_STREQ(L"r\u00e9sum\u00e9", (const wchar_t*)fromAnsi);
    EXPECT_EQ(6u, fromAnsi.length());
    _bstr_t fromWide(L"na\u00efve \u20ac");
    // The expected bytes assume Windows code page 1252, where 0x80 is the euro sign.
    EXPECT_STREQ("na\xefve \x80", (const char*)fromWide);
    _bstr_t none((const char*)NULL);
    EXPECT_EQ(nullptr, (const wchar_t*)none);
    EXPECT_EQ(nullptr, (const char*)none);
    _bstr_t joined = fromAnsi + " " + _bstr_t(L"ok");
    EXPECT_STREQ("r\xe9sum\xe9 ok", (const char*)joined);
    EXPECT_TRUE(_bstr_t("same") == _bstr_t(L"same"));

    // NULL converts to NULL, while an empty string converts to a real, empty one.
    EXPECT_EQ(nullptr, _com_util::ConvertStringToBSTR(NULL));
    EXPECT_EQ(nullptr, _com_util::ConvertBSTRToString(NULL));
    BSTR empty = _com_util::ConvertStringToBSTR("");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, SysStringLen(empty));
    char* narrow = _com_util::ConvertBSTRToString(empty);
    EXPECT_STREQ("", narrow);
    // The two results are freed differently: the narrow string is an array from new[], the BSTR
    // belongs to the system's string allocator.
    delete[] narrow;
    SysFreeString(empty);
}

TEST(ComSupport, Variants)
{
    _variant_t text("caf\xe9");
    EXPECT_EQ(VT_BSTR, V_VT(&text));
    EXPECT_STREQ(L"caf\u00e9", V_BSTR(&text));
    _variant_t number(42L);
    EXPECT_EQ(42L, (long)number);
    EXPECT_EQ(_bstr_t("42"), (_bstr_t)number);
    EXPECT_EQ(VT_ERROR, V_VT(&vtMissing));
    EXPECT_EQ(DISP_E_PARAMNOTFOUND, V_ERROR(&vtMissing));
}

TEST(ComSupport, SmartPointerOfAToolchainInterface)
{
    ErrorSource obj;
    {
        // Construction from an IUnknown queries for IPersist, which takes the count from 1 to 2.
        // The copy makes it 3, and leaving the block returns both references.
        IPersistPtr p(static_cast<IUnknown*>(static_cast<IPersist*>(&obj)));
        ASSERT_TRUE(bool(p));
        EXPECT_EQ(2, obj.refs);
        IPersistPtr q = p;
        EXPECT_EQ(3, obj.refs);
    }
    EXPECT_EQ(1, obj.refs);
}

TEST(ComSupport, RaisedErrorsCarryTheObjectsErrorInformation)
{
    ErrorSource obj;
    // For an interface the object supports error information for.
    SetError(L"It went wrong");
    try {
        // Raising the error asks the object, through ISupportErrorInfo, whether the thread's error
        // information belongs to this interface, and only then attaches it.
        _com_issue_errorex(E_ACCESSDENIED, static_cast<IPersist*>(&obj), IID_IPersist);
        FAIL() << "nothing raised";
    } catch (const _com_error& e) {
        EXPECT_EQ(E_ACCESSDENIED, e.Error());
        EXPECT_EQ(_bstr_t(L"It went wrong"), e.Description());
        IErrorInfo* pei = e.ErrorInfo();
        ASSERT_NE(nullptr, pei);
        // ErrorInfo returns a reference of its own, which the caller must release.
        pei->Release();
    }
    // For another interface, or no object: the code alone.
    const IID* other[] = {&IID_IStream, NULL};
    for (const IID* iid : other) {
        SetError(L"Not for this interface");
        try {
            _com_issue_errorex(E_FAIL, iid ? static_cast<IPersist*>(&obj) : NULL,
                               iid ? *iid : IID_IPersist);
            FAIL() << "nothing raised";
        } catch (const _com_error& e) {
            EXPECT_EQ(E_FAIL, e.Error());
            EXPECT_EQ(nullptr, e.ErrorInfo());
            EXPECT_EQ(0u, e.Description().length());
        }
        // Clears what the thread may still hold, so text set in one round cannot show up in the
        // next.
        SetErrorInfo(0, NULL);
    }
    // The queries made while raising the errors gave all their references back.
    EXPECT_EQ(1, obj.refs);

    try {
        _com_issue_error(E_OUTOFMEMORY);
        FAIL() << "nothing raised";
    } catch (const _com_error& e) {
        EXPECT_EQ(E_OUTOFMEMORY, e.Error());
    }
}
