// Messages through the message component: the calls the component receives
// (against a recording stand-in registered for this process), the real
// component's box pressed by a hook, the answer when the component cannot be
// reached, and the system's error texts.
#include <gtest/gtest.h>
#include <ClassLibMessages.h>
#include <QuireMessage.h>
#include <ole2.h>
#include <oleauto.h>
#include <string>
#include <thread>
#include <vector>
#include "MessageBoxProbe.h"

namespace {

// One call the stand-in received: its DISPID and its arguments in
// declaration order, strings as "s:..." and longs as "l:...".
struct CCall
{
    DISPID id;
    std::vector<std::string> args;
    bool operator==(const CCall& o) const { return id == o.id && args == o.args; }
};

// Used by the test framework to print calls when a comparison fails. It stands in the namespace of
// CCall so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const CCall& c)
{
    os << c.id << "(";
    for (const std::string& a : c.args)
        os << a << " ";
    return os << ")";
}

// Turns an argument into text with its type in front, so a number sent as a string does not pass
// for a long. Types other than BSTR and VT_I4 appear as "vt:" and their number.
std::string Render(const VARIANT& v)
{
    if (V_VT(&v) == VT_BSTR)
    {
        // The buffer starts empty, so a null BSTR, which by convention means an empty string,
        // comes out as "s:".
        char sz[1024] = "";
        ::WideCharToMultiByte(CP_ACP, 0, V_BSTR(&v), -1, sz, sizeof(sz), NULL, NULL);
        return std::string("s:") + sz;
    }
    if (V_VT(&v) == VT_I4)
        return "l:" + std::to_string(V_I4(&v));
    return "vt:" + std::to_string(V_VT(&v));
}

enum Mode { RECORD, NO_DISPATCH, NOT_RUNNING, NOT_CREATED };

// The stand-in: records every call; Show answers m_nAnswer.
class CRecorder : public IDispatch, public IRunnableObject
{
public:
    // Keeps a reference to the caller's list, which must outlive the object.
    CRecorder(Mode mode, std::vector<CCall>& calls, long nAnswer)
        : m_mode(mode), m_calls(calls), m_nAnswer(nAnswer) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = NULL;
        // Both base interfaces derive from IUnknown, so a plain cast would be ambiguous. Going
        // through IDispatch gives the same IUnknown pointer each time, as COM requires.
        // IRunnableObject is offered only in NOT_RUNNING mode, where Run fails.
        if (riid == IID_IUnknown)
            *ppv = static_cast<IDispatch*>(this);
        else if (riid == IID_IDispatch && m_mode != NO_DISPATCH)
            *ppv = static_cast<IDispatch*>(this);
        else if (riid == IID_IRunnableObject && m_mode == NOT_RUNNING)
            *ppv = static_cast<IRunnableObject*>(this);
        if (*ppv == NULL)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)++m_nRefs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The count is copied first because the member is gone after the delete.
        LONG n = --m_nRefs;
        if (n == 0)
            delete this;
        return (ULONG)n;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* p) override { *p = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        // Names are not resolved, so a caller has to use the DISPIDs directly.
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD wFlags, DISPPARAMS* pParams,
                        VARIANT* pResult, EXCEPINFO*, UINT*) override
    {
        EXPECT_EQ(wFlags, DISPATCH_METHOD);
        CCall call{id, {}};
        // Automation passes arguments last to first, so the loop runs backwards to record them in
        // declaration order. For the help call rgvarg[0] is 4711 and rgvarg[1] the file name,
        // recorded as "s:quireview.hlp", "l:4711". With no arguments the loop body is skipped.
        for (UINT i = pParams->cArgs; i-- > 0;)
            call.args.push_back(Render(pParams->rgvarg[i]));
        m_calls.push_back(call);
        if (id == DISPID_QMSG_SHOW && pResult != NULL)
        {
            V_VT(pResult) = VT_I4;
            V_I4(pResult) = m_nAnswer;
        }
        return S_OK;
    }
    // IRunnableObject: never runs.
    STDMETHODIMP GetRunningClass(LPCLSID) override { return E_NOTIMPL; }
    STDMETHODIMP Run(LPBINDCTX) override { return E_FAIL; }
    STDMETHODIMP_(BOOL) IsRunning() override { return FALSE; }
    STDMETHODIMP LockRunning(BOOL, BOOL) override { return S_OK; }
    STDMETHODIMP SetContainedObject(BOOL) override { return S_OK; }

private:
    // Private, so the object can go only through Release and cannot be placed on the stack.
    virtual ~CRecorder() {}
    // Starts with the creator's reference, which the factory gives back after its query.
    LONG m_nRefs = 1;
    Mode m_mode;
    std::vector<CCall>& m_calls;
    long m_nAnswer;
};

class CRecorderFactory : public IClassFactory
{
public:
    CRecorderFactory(Mode mode, std::vector<CCall>& calls, long nAnswer)
        : m_mode(mode), m_calls(calls), m_nAnswer(nAnswer) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = NULL;
        // No reference is added on success, because the factory is a member of CStandIn and its
        // lifetime does not follow a count; AddRef and Release return fixed numbers for the same
        // reason.
        if (riid != IID_IUnknown && riid != IID_IClassFactory)
            return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** ppv) override
    {
        *ppv = NULL;
        // Counted before the failure, so an attempt in NOT_CREATED mode is seen too.
        m_nCreated++;
        if (m_mode == NOT_CREATED)
            return E_OUTOFMEMORY;
        CRecorder* p = new CRecorder(m_mode, m_calls, m_nAnswer);
        HRESULT hr = p->QueryInterface(riid, ppv);
        // Drops the creator's reference. After a successful query the client holds the only one;
        // after a failed query this deletes the object.
        p->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
    int m_nCreated = 0;

private:
    Mode m_mode;
    std::vector<CCall>& m_calls;
    long m_nAnswer;
};

// Stands in for the component in this process for the life of the scope.
class CStandIn
{
public:
    // COM must already be initialised on this thread. A class object registered in the process is
    // found before the registry is asked, so the real component is not loaded while this object
    // lives.
    CStandIn(Mode mode, long nAnswer = 0) : m_factory(mode, calls, nAnswer)
    {
        EXPECT_EQ(::CoRegisterClassObject(CLSID_QuireMessage, &m_factory, CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &m_nCookie), S_OK);
    }
    // Runs before the members are destroyed, so COM lets go of the factory while it still exists.
    ~CStandIn() { ::CoRevokeClassObject(m_nCookie); }
    int Created() const { return m_factory.m_nCreated; }
    // Declared before the factory, which keeps a reference to it, so it is built first and
    // destroyed last.
    std::vector<CCall> calls;

private:
    CRecorderFactory m_factory;
    DWORD m_nCookie = 0;
};

class Messages : public ::testing::Test
{
protected:
    // S_FALSE, for a thread already initialised, counts as success as well and is matched by the
    // CoUninitialize in TearDown.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(::CoInitialize(NULL))); }
    void TearDown() override { ::CoUninitialize(); }
};

// These three calls frame each expected list: the title first, the owner and the showing last.
const CCall kTitle{DISPID_QMSG_TITLEID, {"l:57344"}};
const CCall kOwner{DISPID_QMSG_OWNER, {"l:0"}};
const CCall kShow{DISPID_QMSG_SHOW, {}};

TEST_F(Messages, TheComponentReceivesTheCallsInOrder)
{
    // Text goes out as DISPID 2, caption as 3, value as 4 and style as 7. An empty caption counts
    // as none, a null text is sent as an empty string, and help identifier 0 leaves out DISPID 13.
    // In new texts, a letter from a to f right after a "\x" escape would be read as part of it.
    const struct {
        const char* text; const char* caption; UINT style, value, helpId;
        std::vector<CCall> expected;
    } cases[] = {
        {"Saving failed.", "Quire", 3, 0, 0,
         {kTitle, {2, {"s:Saving failed."}}, {3, {"s:Quire"}}, {4, {"l:0"}}, {7, {"l:3"}}, kOwner,
          kShow}},
        // No caption: no DISPID 3; a help identifier: DISPID 13.
        {"Not found", NULL, 1, 2, 4711,
         {kTitle, {2, {"s:Not found"}}, {4, {"l:2"}}, {7, {"l:1"}},
          {13, {"s:quireview.hlp", "l:4711"}}, kOwner, kShow}},
        {"\xC9t\xE9", "", 3, 0, 0,
         {kTitle, {2, {"s:\xC9t\xE9"}}, {4, {"l:0"}}, {7, {"l:3"}}, kOwner, kShow}},
        {NULL, NULL, 0, 0, 0, {kTitle, {2, {"s:"}}, {4, {"l:0"}}, {7, {"l:0"}}, kOwner, kShow}},
    };
    CMessageBoxProbe probe(IDOK);   // no box may show
    for (const auto& c : cases)
    {
        CStandIn standIn(RECORD, 6);
        EXPECT_EQ(DisplayMessage(c.text, c.caption, c.style, c.value, c.helpId), 6);
        EXPECT_EQ(standIn.calls, c.expected) << (c.text ? c.text : "(null)");
    }
    EXPECT_TRUE(probe.Seen().empty());
}

TEST_F(Messages, UnreachableComponentAnswersMinusOneAndShowsNothing)
{
    CMessageBoxProbe probe(IDOK);
    for (Mode mode : {NOT_CREATED, NO_DISPATCH, NOT_RUNNING})
    {
        CStandIn standIn(mode);
        EXPECT_EQ(DisplayMessage("text", "caption", 3, 0, 0), -1) << mode;
        EXPECT_EQ(standIn.Created(), 1) << mode;
        EXPECT_TRUE(standIn.calls.empty()) << mode;
    }
    EXPECT_TRUE(probe.Seen().empty());
}

// A thread already in the multi-threaded apartment keeps it.
TEST(MessagesApartment, LeavesTheCallersApartmentAlone)
{
    // A new thread has no apartment yet, so the test can choose one without disturbing the main
    // thread.
    std::thread worker([] {
        ASSERT_EQ(::CoInitializeEx(NULL, COINIT_MULTITHREADED), S_OK);
        {
            // The inner scope revokes the class object before COM is uninitialised. Afterwards
            // both successful CoInitializeEx calls, including the one answering S_FALSE, are
            // balanced by one CoUninitialize each.
            CStandIn standIn(NOT_CREATED);
            EXPECT_EQ(DisplayMessage("text", NULL, 3, 0, 0), -1);
        }
        // Still initialised: a second entry only counts.
        EXPECT_EQ(::CoInitializeEx(NULL, COINIT_MULTITHREADED), S_FALSE);
        ::CoUninitialize();
        ::CoUninitialize();
    });
    // A std::thread destroyed while still joinable ends the program, so the join is required.
    worker.join();
}

// The registered component: a real box, pressed by the hook.
TEST_F(Messages, TheComponentShowsTheBoxAndAnswersThePressedButton)
{
    const struct {
        const char* text; const char* caption; UINT style, helpId; int press;
        std::vector<int> buttons; LPCSTR icon;
    } cases[] = {
        {"Saving failed.", "Save", 3, 0, IDOK, {IDOK}, IDI_ERROR},
        {"Not found", NULL, 1, 0, IDOK, {IDOK}, IDI_INFORMATION},
        {"Keep the changes?", "Quire", 5, 0, IDNO, {IDYES, IDNO, IDCANCEL}, IDI_QUESTION},
        {"See help", "Help", 3, 99, IDOK, {IDOK, IDHELP}, IDI_ERROR},
    };
    for (const auto& c : cases)
    {
        CMessageBoxProbe probe(c.press);
        EXPECT_EQ(DisplayMessage(c.text, c.caption, c.style, 0, c.helpId), c.press) << c.text;
        // An assertion rather than an expectation, since front() on an empty list is undefined.
        ASSERT_EQ(probe.Seen().size(), 1u) << c.text;
        const CMessageBoxSeen& seen = probe.Seen().front();
        EXPECT_EQ(seen.text, c.text);
        // Without a caption, the program's name (it has no title string).
        EXPECT_EQ(seen.caption, c.caption ? c.caption : "engine_messages_test");
        EXPECT_EQ(seen.buttons, c.buttons) << c.text;
        // LoadIcon returns shared handles for the system's icons, so comparing handles is enough.
        EXPECT_EQ(seen.hIcon, ::LoadIconA(NULL, c.icon)) << c.text;
    }
}

TEST(SysErrorMessages, SystemTextsAndNoneForUnknownCodes)
{
    CString strText = GetSysErrorMsg(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(strText.IsEmpty());
    CString strOther = GetSysErrorMsg(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(strOther.IsEmpty());
    EXPECT_STRNE(strText, strOther);
    // The text is the system's own, whatever its wording.
    char sz[512] = "";
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                     ERROR_FILE_NOT_FOUND, LANG_USER_DEFAULT, sz, sizeof(sz), NULL);
    // Compared in full, so the line end that the system puts after its messages has to be kept.
    EXPECT_STREQ(strText, sz);
    // Bit 29 is set in this code, which the system leaves to applications, so no text exists for
    // it. The answer is then an empty string.
    EXPECT_TRUE(GetSysErrorMsg(0x2FFFFFFF).IsEmpty());
}

} // namespace
