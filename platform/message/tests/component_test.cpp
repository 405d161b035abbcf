// The message component, created through its registration in the prefix and
// driven through its dispatch interface: each style shows its icon and
// buttons and answers the one pressed; text, caption, title, default button,
// help and owner reach the box; bad calls fail with automation's codes.
#include <gtest/gtest.h>
#include <QuireMessage.h>
#include <ole2.h>
#include <oleauto.h>
#include "MessageBoxProbe.h"

namespace {

// One call of a member with the arguments in declaration order.
struct CArgs
{
    // The strings in here belong to this object, and its destructor frees them.
    std::vector<VARIANT> values;
    // Returning the object lets calls be chained, as in CArgs().String(L"x.hlp").Long(7).
    CArgs& Long(long n)
    {
        VARIANT v;
        ::VariantInit(&v);
        V_VT(&v) = VT_I4;
        V_I4(&v) = n;
        values.push_back(v);
        return *this;
    }
    CArgs& String(const wchar_t* psz)
    {
        VARIANT v;
        ::VariantInit(&v);
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = ::SysAllocString(psz);
        values.push_back(v);
        return *this;
    }
    // A temporary CArgs lives to the end of the full expression, so its strings outlast the Call
    // they are passed to.
    ~CArgs()
    {
        for (VARIANT& v : values)
            ::VariantClear(&v);
    }
};

// Each test gets a new message object, so no style, caption or owner carries over from one test to
// the next.
class Component : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(::CoInitialize(NULL)));
        HRESULT hr = ::CoCreateInstance(CLSID_QuireMessage, NULL, CLSCTX_INPROC_SERVER,
                                        IID_IDispatch, (void**)&m_pDisp);
        ASSERT_EQ(hr, S_OK) << "message component not registered";
    }
    void TearDown() override
    {
        // The object has to be released while COM is still initialised on this thread, so this
        // comes before CoUninitialize. The pointer is null when creation failed.
        if (m_pDisp != NULL)
            m_pDisp->Release();
        ::CoUninitialize();
    }

    HRESULT Call(DISPID id, const CArgs& args, VARIANT* pResult = NULL, UINT* puArgErr = NULL)
    {
        // Automation expects the last argument first. These are plain copies of the VARIANT
        // structures, so the strings still belong to args and are not cleared here.
        std::vector<VARIANT> reversed(args.values.rbegin(), args.values.rend());
        DISPPARAMS params = {reversed.empty() ? NULL : reversed.data(), NULL,
                             (UINT)reversed.size(), 0};
        return m_pDisp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                               pResult, NULL, puArgErr);
    }
    // Shows the box, pressing nPress; the answer of Show.
    long Show(int nPress, CMessageBoxSeen& seen)
    {
        // The probe must be in place before the call, because Show does not return until a button
        // is pressed and nobody else would press one.
        CMessageBoxProbe probe(nPress);
        EXPECT_TRUE(probe.Hooked());
        VARIANT result;
        ::VariantInit(&result);
        EXPECT_EQ(Call(DISPID_QMSG_SHOW, CArgs(), &result), S_OK);
        // Exactly one box per call; a second would mean that the component had shown an extra
        // message.
        EXPECT_EQ(probe.Seen().size(), 1u);
        if (!probe.Seen().empty())
            seen = probe.Seen().front();
        EXPECT_EQ(V_VT(&result), VT_I4);
        return V_I4(&result);
    }

    IDispatch* m_pDisp = NULL;
};

TEST_F(Component, EachStyleShowsItsIconAndButtonsAndAnswersThePressedOne)
{
    const struct { long style; LPCSTR icon; std::vector<int> buttons; } cases[] = {
        {QMSG_PLAIN, NULL, {IDOK}},
        {QMSG_INFORMATION, IDI_INFORMATION, {IDOK}},
        {QMSG_WARNING, IDI_WARNING, {IDOK}},
        {QMSG_ERROR, IDI_ERROR, {IDOK}},
        {QMSG_YESNO, IDI_QUESTION, {IDYES, IDNO}},
        {QMSG_YESNOCANCEL, IDI_QUESTION, {IDYES, IDNO, IDCANCEL}},
        {QMSG_OKCANCEL, IDI_WARNING, {IDOK, IDCANCEL}},
        {QMSG_RETRYCANCEL, IDI_WARNING, {IDRETRY, IDCANCEL}},
        {42, NULL, {IDOK}},   // unknown styles show a plain box
    };
    // All styles run on one object, so each pass also checks that a new style fully replaces the
    // one before.
    for (const auto& c : cases)
    {
        ASSERT_EQ(Call(DISPID_QMSG_STYLE, CArgs().Long(c.style)), S_OK);
        CMessageBoxSeen seen;
        // The last button each time, so that a wrong answer shows.
        EXPECT_EQ(Show(c.buttons.back(), seen), c.buttons.back()) << c.style;
        EXPECT_EQ(seen.buttons, c.buttons) << c.style;
        // LoadIcon returns the same shared handle for a system icon each time, so comparing
        // handles is enough. Plain and unknown styles must have no icon at all.
        EXPECT_EQ(seen.hIcon, c.icon ? ::LoadIconA(NULL, c.icon) : NULL) << c.style;
        // No default button has been set, so the first one has to be it.
        EXPECT_EQ(seen.nDefault, c.buttons.front()) << c.style;
    }
}

TEST_F(Component, ShowsTextCaptionAndTheChosenDefaultButton)
{
    ASSERT_EQ(Call(DISPID_QMSG_TEXT, CArgs().String(L"Page 3 could not be read.")), S_OK);
    ASSERT_EQ(Call(DISPID_QMSG_CAPTION, CArgs().String(L"Caf\u00e9 error")), S_OK);
    ASSERT_EQ(Call(DISPID_QMSG_STYLE, CArgs().Long(QMSG_YESNOCANCEL)), S_OK);
    // The index counts from 0, so 1 is the second button, which is No in a box with Yes, No and
    // Cancel.
    ASSERT_EQ(Call(DISPID_QMSG_BUTTON, CArgs().Long(1)), S_OK);
    CMessageBoxSeen seen;
    EXPECT_EQ(Show(IDNO, seen), IDNO);
    EXPECT_EQ(seen.text, "Page 3 could not be read.");
    // The probe reads titles through the ANSI functions, so the accented letter comes back as the
    // single byte 0xE9. This holds for a code page such as Windows-1252.
    EXPECT_EQ(seen.caption, "Caf\xe9 error");
    EXPECT_EQ(seen.nDefault, IDNO);
}

TEST_F(Component, WithoutCaptionTheProgramsTitle)
{
    CMessageBoxSeen seen;
    // The test program has to carry a string resource with this identifier. The value is above
    // 0x7FFF, so it also covers the upper half of the 16-bit range.
    ASSERT_EQ(Call(DISPID_QMSG_TITLEID, CArgs().Long(0xE000)), S_OK);
    Show(IDOK, seen);
    EXPECT_EQ(seen.caption, "Component Test Title");
    // A title string the program lacks: its file name.
    ASSERT_EQ(Call(DISPID_QMSG_TITLEID, CArgs().Long(0xE001)), S_OK);
    Show(IDOK, seen);
    // The expected title has neither folder nor extension, so the test fails if the executable is
    // renamed.
    EXPECT_EQ(seen.caption, "message_component_test");
    // An empty caption given is kept.
    ASSERT_EQ(Call(DISPID_QMSG_CAPTION, CArgs().String(L"")), S_OK);
    // The title identifier is still set here, so an empty title shows that the given caption wins
    // over both fallbacks.
    Show(IDOK, seen);
    EXPECT_EQ(seen.caption, "");
}

TEST_F(Component, HelpAddsAHelpButtonAndOwnerOwnsTheBox)
{
    HWND hOwner = ::CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                    NULL, NULL, NULL, NULL);
    ASSERT_NE(hOwner, nullptr);
    ASSERT_EQ(Call(DISPID_QMSG_HELP, CArgs().String(L"quireview.hlp").Long(1234)), S_OK);
    ASSERT_EQ(Call(DISPID_QMSG_OWNER, CArgs().Long((long)(LONG_PTR)hOwner)), S_OK);
    CMessageBoxSeen seen;
    EXPECT_EQ(Show(IDOK, seen), IDOK);
    // The Help button comes after the style's own buttons.
    EXPECT_EQ(seen.buttons, (std::vector<int>{IDOK, IDHELP}));
    EXPECT_EQ(seen.hOwner, hOwner);
    ::DestroyWindow(hOwner);

    // Owner 0 with no active window: a box of its own.
    ASSERT_EQ(Call(DISPID_QMSG_OWNER, CArgs().Long(0)), S_OK);
    // The window destroyed above was the earlier owner. With 0 the component asks for the active
    // window, and the expected null owner relies on this thread having none.
    Show(IDOK, seen);
    EXPECT_EQ(seen.hOwner, nullptr);
}

TEST_F(Component, BadCallsFailWithAutomationsCodes)
{
    EXPECT_EQ(Call(99, CArgs()), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Call(DISPID_QMSG_TEXT, CArgs()), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(DISPID_QMSG_SHOW, CArgs().Long(1)), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(DISPID_QMSG_HELP, CArgs().String(L"x.hlp")), DISP_E_BADPARAMCOUNT);
    // The starting value 77 cannot be a valid index here, so reading 0 afterwards proves that the
    // component wrote it.
    UINT nArgErr = 77;
    EXPECT_EQ(Call(DISPID_QMSG_STYLE, CArgs().String(L"not a number"), NULL, &nArgErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(nArgErr, 0u);
    nArgErr = 77;
    // The first string converts and only the second fails, so this also takes the path on which an
    // argument already converted must be cleared.
    EXPECT_EQ(Call(DISPID_QMSG_HELP, CArgs().String(L"x.hlp").String(L"seven"), NULL, &nArgErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(nArgErr, 0u);   // the last argument comes first
    // Arguments convert as automation converts them.
    EXPECT_EQ(Call(DISPID_QMSG_STYLE, CArgs().String(L"3")), S_OK);
    EXPECT_EQ(Call(DISPID_QMSG_TEXT, CArgs().Long(12)), S_OK);
    CMessageBoxSeen seen;
    // One box checks both conversions: the number 12 became the text, and the string "3" became
    // QMSG_ERROR.
    Show(IDOK, seen);
    EXPECT_EQ(seen.text, "12");
    EXPECT_EQ(seen.hIcon, ::LoadIconA(NULL, IDI_ERROR));

    // Call always passes DISPATCH_METHOD and IID_NULL, so these two cases go to Invoke directly.
    // Both must fail before a box opens, for no probe is there to close it.
    DISPPARAMS none = {NULL, NULL, 0, 0};
    EXPECT_EQ(m_pDisp->Invoke(DISPID_QMSG_SHOW, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, NULL,
                              NULL, NULL), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(m_pDisp->Invoke(DISPID_QMSG_SHOW, IID_IUnknown, 0, DISPATCH_METHOD, &none, NULL,
                              NULL, NULL), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(Component, NamesAndInterfaces)
{
    // The numbers are written out instead of taken from the header, so a changed identifier, which
    // would break clients that stored the old one, fails here. The lower-case caption checks that
    // letter case is ignored.
    const struct { const wchar_t* name; DISPID id; } names[] = {
        {L"Owner", 1}, {L"Text", 2}, {L"caption", 3}, {L"DefaultButton", 4}, {L"Style", 7},
        {L"Show", 8}, {L"Help", 13}, {L"TitleId", 21},
    };
    for (const auto& n : names)
    {
        LPOLESTR psz = (LPOLESTR)n.name;
        DISPID id = 0;
        EXPECT_EQ(m_pDisp->GetIDsOfNames(IID_NULL, &psz, 1, 0, &id), S_OK);
        EXPECT_EQ(id, n.id);
    }
    LPOLESTR pszUnknown = (LPOLESTR)L"Beep";
    DISPID id = 0;
    EXPECT_EQ(m_pDisp->GetIDsOfNames(IID_NULL, &pszUnknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);

    // Starts at 9 so that the 0 expected below must come from the component.
    UINT nInfo = 9;
    EXPECT_EQ(m_pDisp->GetTypeInfoCount(&nInfo), S_OK);
    EXPECT_EQ(nInfo, 0u);
    IUnknown* pUnknown = NULL;
    EXPECT_EQ(m_pDisp->QueryInterface(IID_IUnknown, (void**)&pUnknown), S_OK);
    pUnknown->Release();
    IClassFactory* pFactory = NULL;
    EXPECT_EQ(m_pDisp->QueryInterface(IID_IClassFactory, (void**)&pFactory), E_NOINTERFACE);
    // A refused interface must also set the pointer to null, not just return the error.
    EXPECT_EQ(pFactory, nullptr);
}

} // namespace
