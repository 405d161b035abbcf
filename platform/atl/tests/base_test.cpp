// String conversions, CComBSTR, CComVariant and the smart interface
// pointers.
#include <atlbase.h>

#include <gtest/gtest.h>

#include <string>

#include "testres.h"

// Exercises the string conversions, the BSTR and VARIANT wrappers and the interface pointers, with
// emphasis on who owns what after each operation. Ownership is made visible by a stack object that
// counts references and remembers whether the count ever reached zero. Inner scopes end before the
// final counts are read, so the wrappers' destructors are tested too. The tests build their own
// objects and share only the global module, whose resource instance is set by the string-loading
// test.
CComModule _Module;

namespace {

// A plain object with two interfaces that counts its references.
class Counted : public IPersist, public IOleWindow
{
public:
    // The count starts at 1 for the test itself, so a correct test ends with refs back at 1 unless
    // it gave that reference away.
    explicit Counted(int id = 0) : refs(1), id(id) {}
    virtual ~Counted() {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == NULL)
            return E_POINTER;
        *ppv = NULL;
        // The two bases sit at different addresses within the object, so the casts matter.
        // IUnknown is answered with the IPersist base every time, because COM identity is decided
        // by comparing that pointer.
        if (riid == IID_IUnknown || riid == IID_IPersist)
            *ppv = static_cast<IPersist*>(this);
        else if (riid == IID_IOleWindow)
            *ppv = static_cast<IOleWindow*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // The test owns the object: reaching no references only marks it.
    STDMETHODIMP_(ULONG) Release() override
    {
        // Nothing is deleted, as the objects live on the stack. died is never reset, so even a
        // brief drop to zero followed by AddRef is caught.
        if (--refs == 0)
            died = true;
        return refs;
    }
    STDMETHODIMP GetClassID(CLSID* p) override
    {
        *p = CLSID_NULL;
        // The id travels out through the interface, letting a test tell which object a pointer
        // really reaches.
        p->Data1 = id;
        return S_OK;
    }
    STDMETHODIMP GetWindow(HWND* p) override
    {
        *p = (HWND)(INT_PTR)id;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    long refs;
    int id;
    bool died = false;
};

// Null gets a visible text of its own: a standard string can't be built from a null pointer, and
// null must not compare equal to an empty string.
std::wstring Wide(LPCWSTR s) { return s ? std::wstring(s) : std::wstring(L"<null>"); }
std::string Narrow(LPCSTR s) { return s ? std::string(s) : std::string("<null>"); }

}  // namespace

TEST(Conversions, BothWaysInTheAnsiCodePage)
{
    // The expected bytes below hold only in code page 1252, so the test stops at once under
    // another one.
    ASSERT_EQ(1252u, GetACP());
    // The euro sign is U+20AC but byte 0x80 in this code page, so merely widening bytes would
    // fail. Its literal is split because a hex escape takes in every hex digit that follows, and
    // "\x805" would be one escape.
    struct Case {
        LPCWSTR wide;
        LPCSTR ansi;
    } cases[] = {
        {NULL, NULL},
        {L"", ""},
        {L"plain text", "plain text"},
        {L"caf\u00e9 \u20ac5 \u00ff", "caf\xe9 \x80" "5 \xff"},
    };
    for (const Case& c : cases) {
        USES_CONVERSION;
        EXPECT_EQ(Narrow(c.ansi), Narrow(W2A(c.wide))) << Narrow(c.ansi);
        EXPECT_EQ(Wide(c.wide), Wide(A2W(c.ansi))) << Narrow(c.ansi);
        EXPECT_EQ(Narrow(c.ansi), Narrow(OLE2A(c.wide)));
        EXPECT_EQ(Wide(c.wide), Wide(T2OLE(c.ansi)));
    }
}

TEST(Conversions, CharactersOutsideTheCodePageAndLongStrings)
{
    USES_CONVERSION;
    // The Cyrillic letter has no place in code page 1252 and becomes the default character, a
    // question mark.
    EXPECT_STREQ("a?b", W2A(L"a\u0416b"));

    // The letter takes one byte in this code page, so both strings have 5000 characters and
    // neither direction may cut them short.
    std::wstring wide(5000, L'\u00e9');
    std::string ansi(5000, '\xe9');
    EXPECT_EQ(ansi, W2A(wide.c_str()));
    EXPECT_EQ(wide, A2W(ansi.c_str()));
}

TEST(Conversions, NewBstrFromAnsi)
{
    EXPECT_EQ(nullptr, A2BSTR(NULL));
    // An empty string must give a real BSTR of length 0, distinct from the null result for a null
    // source.
    BSTR empty = A2BSTR("");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, SysStringLen(empty));
    SysFreeString(empty);
    BSTR b = A2BSTR("d\xe9j\xe0");
    EXPECT_EQ(4u, SysStringLen(b));
    EXPECT_STREQ(L"d\u00e9j\u00e0", b);
    SysFreeString(b);
}

TEST(ComBSTR, ConstructionAndCopiesKeepNullAndLength)
{
    CComBSTR none;
    EXPECT_TRUE(!none);
    EXPECT_EQ(0u, none.Length());
    CComBSTR noneCopy(none);
    EXPECT_EQ(nullptr, noneCopy.m_str);

    // The cast picks the wide-string constructor, as a bare NULL could match several.
    CComBSTR fromNull((LPCOLESTR)NULL);
    EXPECT_EQ(nullptr, fromNull.m_str);
    CComBSTR empty(L"");
    ASSERT_NE(nullptr, empty.m_str);
    EXPECT_EQ(0u, empty.Length());

    CComBSTR ansi("na\xefve");
    EXPECT_STREQ(L"na\u00efve", ansi);

    // Embedded zeros and an odd byte length survive a copy.
    CComBSTR zeros(5, L"a\0b\0c");
    // A copy measured up to the first zero would hold just "a". The comparison uses memcmp over 5
    // characters for the same reason.
    CComBSTR zerosCopy = zeros;
    EXPECT_EQ(5u, zerosCopy.Length());
    EXPECT_EQ(0, memcmp(zeros.m_str, zerosCopy.m_str, 5 * sizeof(OLECHAR)));
    CComBSTR odd;
    // Three bytes count as one whole character, so a copy made by character length would lose the
    // last byte. Attach hands the string over, and odd frees it.
    odd.Attach(SysAllocStringByteLen("abc", 3));
    BSTR oddCopy = odd.Copy();
    EXPECT_EQ(3u, SysStringByteLen(oddCopy));
    SysFreeString(oddCopy);

    BSTR out = NULL;
    EXPECT_EQ(E_POINTER, ansi.CopyTo(NULL));
    EXPECT_EQ(S_OK, ansi.CopyTo(&out));
    EXPECT_STREQ(L"na\u00efve", out);
    // The caller gets a string of its own and has to free it.
    EXPECT_NE(ansi.m_str, out);
    SysFreeString(out);

    CComBSTR guid(IID_IUnknown);
    EXPECT_STREQ(L"{00000000-0000-0000-C000-000000000046}", guid);

    CComBSTR self(L"same");
    // Freeing the old string before copying would read freed memory here. The next assignment
    // passes the raw pointer, which a check comparing only wrapper addresses would miss.
    self = self;
    EXPECT_STREQ(L"same", self);
    self = self.m_str;
    EXPECT_STREQ(L"same", self);
}

TEST(ComBSTR, Append)
{
    CComBSTR s;
    EXPECT_EQ(S_OK, s.Append(L"ab"));
    // Appending null succeeds and changes nothing, so s is still "ab" when it is appended to
    // itself.
    EXPECT_EQ(S_OK, s.Append((LPCOLESTR)NULL));
    EXPECT_EQ(S_OK, s.AppendBSTR(NULL));
    EXPECT_EQ(S_OK, s.Append(s));  // itself
    EXPECT_STREQ(L"abab", s);
    EXPECT_EQ(S_OK, s.Append("\xe9"));
    EXPECT_EQ(S_OK, s.Append(L'!'));
    s += CComBSTR(L"+");
    s += L"x";
    EXPECT_STREQ(L"abab\u00e9!+x", s);
    // Four letters from "abab", then the accented letter, "!", "+" and "x" make 8.
    EXPECT_EQ(8u, s.Length());
}

TEST(ComBSTR, ComparisonsAndCase)
{
    // Null and empty count as equal and neither is less than the other, while both sort before
    // text. A prefix sorts before the longer string.
    struct Case {
        LPCOLESTR a, b;
        bool equal, less;
    } cases[] = {
        {NULL, NULL, true, false},   {NULL, L"", true, false},   {L"", NULL, true, false},
        {L"a", L"b", false, true},   {L"b", L"a", false, false}, {L"a", L"ab", false, true},
        {L"ab", L"a", false, false}, {L"x", L"x", true, false},  {NULL, L"a", false, true},
    };
    for (const Case& c : cases) {
        CComBSTR a(c.a);
        EXPECT_EQ(c.equal, a == c.b) << Wide(c.a) << " == " << Wide(c.b);
        EXPECT_EQ(!c.equal, a != c.b) << Wide(c.a) << " != " << Wide(c.b);
        EXPECT_EQ(c.less, a < c.b) << Wide(c.a) << " < " << Wide(c.b);
    }
    CComBSTR ansi(L"\u00e9t\u00e9");
    // The narrow literal has to be converted before comparing, since its bytes are not the wide
    // characters.
    EXPECT_TRUE(ansi == "\xe9t\xe9");
    EXPECT_TRUE(CComBSTR() == 0);
    EXPECT_TRUE(ansi != 0);

    // Mixed case on accented letters shows that the mapping goes beyond ASCII, and that letters
    // already in the right case stay.
    CComBSTR mixed(L"Caf\u00c9 D\u00e9j\u00e0");
    mixed.ToUpper();
    EXPECT_STREQ(L"CAF\u00c9 D\u00c9J\u00c0", mixed);
    mixed.ToLower();
    EXPECT_STREQ(L"caf\u00e9 d\u00e9j\u00e0", mixed);
}

TEST(ComBSTR, LoadStringFromTheResourceInstance)
{
    // The overload taking only an id looks in this instance, so it must be set before the first
    // load.
    _Module.m_hInstResource = GetModuleHandle(NULL);
    CComBSTR s(L"old");
    EXPECT_TRUE(s.LoadString(IDS_TEST_TEXT));
    EXPECT_STREQ(L"A string of the test's own resources", s);
    EXPECT_TRUE(s.LoadString(GetModuleHandle(NULL), IDS_TEST_ACCENT));
    EXPECT_STREQ(L"Cr\u00e8me br\u00fbl\u00e9e", s);
    // No string has this id. A failed load must leave null, not the text of the previous load.
    EXPECT_FALSE(s.LoadString(4321));
    EXPECT_EQ(nullptr, s.m_str);
}

TEST(ComVariant, ConstructedTypesAndValues)
{
    CComVariant vi(42);
    EXPECT_EQ(VT_I4, vi.vt);
    EXPECT_EQ(42, vi.lVal);
    // The cast selects the constructor, and with it the VARIANT type: a plain -3 would be an int
    // and give VT_I4.
    CComVariant vs((short)-3);
    EXPECT_EQ(VT_I2, vs.vt);
    CComVariant vb((BYTE)200);
    EXPECT_EQ(VT_UI1, vb.vt);
    CComVariant vt(true);
    EXPECT_EQ(VT_BOOL, vt.vt);
    // VARIANT_TRUE is -1, not 1, so a C++ bool can't be stored unchanged.
    EXPECT_EQ(VARIANT_TRUE, vt.boolVal);
    CComVariant vd(2.5);
    EXPECT_EQ(VT_R8, vd.vt);
    CComVariant vf(1.5f);
    EXPECT_EQ(VT_R4, vf.vt);
    CComVariant vu(7ul);
    EXPECT_EQ(VT_UI4, vu.vt);
    CComVariant ve(E_FAIL, VT_ERROR);
    EXPECT_EQ(VT_ERROR, ve.vt);
    EXPECT_EQ(E_FAIL, ve.scode);
    CComVariant va("ol\xe9");
    EXPECT_EQ(VT_BSTR, va.vt);
    EXPECT_STREQ(L"ol\u00e9", va.bstrVal);
    // A null string still makes a VT_BSTR holding a null pointer, not an empty variant.
    CComVariant vn((LPCOLESTR)NULL);
    EXPECT_EQ(VT_BSTR, vn.vt);
    EXPECT_EQ(nullptr, vn.bstrVal);

    // Assignment changes the type and frees what was held.
    va = 5;
    EXPECT_EQ(VT_I4, va.vt);
    va = L"text";
    EXPECT_EQ(VT_BSTR, va.vt);
    va = false;
    EXPECT_EQ(VT_BOOL, va.vt);
    EXPECT_EQ(VARIANT_FALSE, va.boolVal);
}

TEST(ComVariant, Equality)
{
    EXPECT_TRUE(CComVariant(5) == CComVariant(5));
    EXPECT_FALSE(CComVariant(5) == CComVariant(6));
    EXPECT_FALSE(CComVariant(5) == CComVariant((short)5));  // types differ
    // Both sides hold a BSTR once constructed, so the narrow source makes no difference.
    EXPECT_TRUE(CComVariant(L"abc") == CComVariant("abc"));
    EXPECT_FALSE(CComVariant(L"abc") == CComVariant(L"abd"));
    EXPECT_TRUE(CComVariant() == CComVariant());
    EXPECT_TRUE(CComVariant(2.5) != CComVariant(2.25));
    CComVariant copy(CComVariant(L"copied"));
    EXPECT_TRUE(copy == CComVariant(L"copied"));
}

TEST(ComVariant, InterfacesAreCountedAndSurviveSelfAssignment)
{
    Counted only;
    {
        CComVariant v;
        V_VT(&v) = VT_UNKNOWN;
        // Filling the fields directly adds no reference, so v now owns the single one. Assigning
        // the same object must add a reference before releasing the old one, or the count would
        // touch zero.
        V_UNKNOWN(&v) = static_cast<IPersist*>(&only);  // its only reference
        v = static_cast<IUnknown*>(static_cast<IPersist*>(&only));
        EXPECT_FALSE(only.died);
        EXPECT_EQ(1, only.refs);
    }
    EXPECT_TRUE(only.died);

    Counted obj;
    {
        CComVariant v(static_cast<IUnknown*>(static_cast<IPersist*>(&obj)));
        EXPECT_EQ(2, obj.refs);
        // The count goes from 2 to 3 and back, or stays put; either way one reference belongs to v
        // and one to the test.
        v = static_cast<IUnknown*>(static_cast<IPersist*>(&obj));  // the one it holds
        EXPECT_EQ(2, obj.refs);
        CComVariant w(v);
        EXPECT_EQ(3, obj.refs);
        EXPECT_TRUE(w == v);
    }
    EXPECT_EQ(1, obj.refs);
}

TEST(ComVariant, AttachDetachAndChangeType)
{
    VARIANT src;
    VariantInit(&src);
    src.vt = VT_BSTR;
    src.bstrVal = SysAllocString(L"moved");
    CComVariant v(1);
    EXPECT_EQ(S_OK, v.Attach(&src));
    // The string has moved, so src is empty and needs no clearing.
    EXPECT_EQ(VT_EMPTY, src.vt);
    EXPECT_STREQ(L"moved", v.bstrVal);
    EXPECT_EQ(E_POINTER, v.Attach(NULL));

    VARIANT dest;
    VariantInit(&dest);
    // dest starts with a string of its own to show that Detach replaces what it finds there.
    // Afterwards the moved string belongs to dest, which is why the test clears it.
    dest.vt = VT_BSTR;
    dest.bstrVal = SysAllocString(L"old");
    EXPECT_EQ(S_OK, v.Detach(&dest));
    EXPECT_EQ(VT_EMPTY, v.vt);
    EXPECT_STREQ(L"moved", dest.bstrVal);
    VariantClear(&dest);

    CComVariant n(42);
    EXPECT_EQ(S_OK, n.ChangeType(VT_BSTR));
    EXPECT_STREQ(L"42", n.bstrVal);
    CComVariant word(L"word");
    // "word" is no number, and the failed change must leave both type and text intact.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, word.ChangeType(VT_I4));
    EXPECT_EQ(VT_BSTR, word.vt);
    EXPECT_STREQ(L"word", word.bstrVal);

    // Arrays are copied deeply.
    VARIANT arr;
    VariantInit(&arr);
    arr.vt = VT_ARRAY | VT_I4;
    arr.parray = SafeArrayCreateVector(VT_I4, 0, 3);
    CComVariant arrCopy(arr);
    EXPECT_EQ(VT_ARRAY | VT_I4, arrCopy.vt);
    // Two separate arrays are required, because arr is cleared here and arrCopy frees its own on
    // leaving the scope.
    EXPECT_NE(arr.parray, arrCopy.parray);
    VariantClear(&arr);
}

TEST(ComPtr, CountsReferences)
{
    Counted only;
    {
        CComPtr<IPersist> p;
        // Attach adds no reference, so the count stays 1 and p owns it. Releasing before adding in
        // the assignments below would set died, even if the count recovered.
        p.Attach(&only);  // its only reference
        p = p.p;
        EXPECT_FALSE(only.died);
        p = p;
        EXPECT_FALSE(only.died);
        EXPECT_EQ(1, only.refs);
    }
    EXPECT_TRUE(only.died);

    Counted a(1), b(2);
    {
        CComPtr<IPersist> p(&a);
        EXPECT_EQ(2, a.refs);
        CComPtr<IPersist> q(p);
        EXPECT_EQ(3, a.refs);
        // q lets go of a, 3 to 2, and takes b, 1 to 2. The later p = q moves a to 1 and b to 3.
        q = &b;
        EXPECT_EQ(2, a.refs);
        EXPECT_EQ(2, b.refs);
        q = q;  // keeps what it holds
        EXPECT_EQ(2, b.refs);
        p = q;
        EXPECT_EQ(1, a.refs);
        EXPECT_EQ(3, b.refs);
        p.Release();
        EXPECT_TRUE(!p);
        EXPECT_EQ(2, b.refs);

        IPersist* raw = NULL;
        // The out pointer carries its own reference, 2 to 3, which Attach then takes over without
        // counting again.
        EXPECT_EQ(S_OK, q.CopyTo(&raw));
        EXPECT_EQ(3, b.refs);
        EXPECT_EQ(E_POINTER, q.CopyTo(NULL));
        p.Attach(raw);  // takes the reference over
        EXPECT_EQ(3, b.refs);
        // Detach empties p but leaves the count at 3, so the reference has to be released by hand.
        IPersist* detached = p.Detach();
        EXPECT_TRUE(!p);
        detached->Release();
        EXPECT_EQ(2, b.refs);

        CLSID id;
        q->GetClassID(&id);
        EXPECT_EQ(2u, id.Data1);
    }
    EXPECT_EQ(1, a.refs);
    EXPECT_EQ(1, b.refs);
}

TEST(ComPtr, OutParametersAndObjectIdentity)
{
    Counted a(1), b(2);
    CComPtr<IOleWindow> w;
    // QueryInterface has already added the reference that w receives and will release, hence 2.
    ASSERT_EQ(S_OK, a.QueryInterface(IID_IOleWindow, (void**)&w));
    EXPECT_EQ(2, a.refs);
    CComPtr<IPersist> p(&a);
    // p and w hold different addresses within one object, so equality has to be decided by asking
    // both for IUnknown. Null equals only null.
    EXPECT_TRUE(p.IsEqualObject(w));
    EXPECT_FALSE(p.IsEqualObject(static_cast<IPersist*>(&b)));
    EXPECT_FALSE(p.IsEqualObject(NULL));
    EXPECT_TRUE(CComPtr<IPersist>().IsEqualObject(NULL));

    CComPtr<IOleWindow> asked;
    EXPECT_EQ(S_OK, p.QueryInterface(&asked));
    HWND h = NULL;
    asked->GetWindow(&h);
    // The handle is the object's id, 1, so the call did reach a through its second interface.
    EXPECT_EQ((HWND)1, h);
}

TEST(ComQIPtr, AsksForItsInterface)
{
    Counted a(7);
    {
        CComPtr<IPersist> p(&a);
        CComQIPtr<IOleWindow> w(p);
        ASSERT_TRUE(w != NULL);
        // One reference each for the test, p and w. The refused request for IStream below adds
        // none.
        EXPECT_EQ(3, a.refs);
        CComQIPtr<IStream> none(p);
        EXPECT_TRUE(!none);
        w = (IUnknown*)NULL;
        EXPECT_TRUE(!w);
        EXPECT_EQ(2, a.refs);
        w = static_cast<IUnknown*>(p.p);
        EXPECT_TRUE(w != NULL);
        CComQIPtr<IUnknown> u(p);  // no question for IUnknown
        EXPECT_EQ(static_cast<IUnknown*>(p.p), u.p);
        // Assigning w again brings the count from 2 to 3, and u makes it 4.
        EXPECT_EQ(4, a.refs);
    }
    EXPECT_EQ(1, a.refs);
}
