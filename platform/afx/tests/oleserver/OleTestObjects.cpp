// The test server's automation object.
#include "OleTestObjects.h"
#include "OleTestUtil.h"

// Implements an automation object that clients create by its program identifier and drive through
// IDispatch. The dispatch map ties member names to a counter, a name and a few methods that cover
// different argument and result types. Each object holds a lock on the application from
// constructor to destructor, so the process lives as long as its clients need it.
const GUID LIBID_QuireOleTest =
    { 0xE36DB51F, 0xB8AF, 0x41E6, { 0x87, 0xB1, 0x16, 0xFD, 0x75, 0x47, 0xF8, 0x75 } };
const IID IID_ITestAutoDisp =
    { 0xF3EF714E, 0x33C6, 0x461F, { 0x9D, 0x80, 0xF9, 0xBF, 0xF4, 0x42, 0xBE, 0x54 } };

IMPLEMENT_DYNCREATE(CTestAuto, CCmdTarget)
IMPLEMENT_OLECREATE(CTestAuto, OLETEST_AUTO_PROGID,
                    0x72866298, 0x9299, 0x48CF, 0x96, 0xB7, 0xEA, 0x79, 0x0E, 0x3D, 0x93, 0xD0)
IMPLEMENT_OLETYPELIB(CTestAuto, LIBID_QuireOleTest, 1, 0)

int CTestAuto::s_nLive = 0;

BEGIN_DISPATCH_MAP(CTestAuto, CCmdTarget)
    DISP_PROPERTY(CTestAuto, "Count", m_nCount, VT_I4)
    DISP_PROPERTY_EX(CTestAuto, "Name", GetName, SetName, VT_BSTR)
    DISP_FUNCTION(CTestAuto, "Add", Add, VT_ERROR, VTS_I4 VTS_PI4)
    DISP_FUNCTION(CTestAuto, "Concat", Concat, VT_BSTR, VTS_BSTR VTS_BSTR)
    DISP_FUNCTION(CTestAuto, "Fail", Fail, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION(CTestAuto, "ProcessId", ProcessId, VT_I4, VTS_NONE)
    DISP_FUNCTION(CTestAuto, "VisibleWindows", VisibleWindows, VT_I4, VTS_NONE)
    DISP_FUNCTION(CTestAuto, "Negate", Negate, VT_BOOL, VTS_BOOL)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CTestAuto, CCmdTarget)
    INTERFACE_PART(CTestAuto, IID_ITestAutoDisp, Dispatch)
END_INTERFACE_MAP()

CTestAuto::CTestAuto()
    : m_nCount(0), m_strName("unnamed")
{
    EnableAutomation();
    ++s_nLive;
    // The program stays while a client holds the object.
    AfxOleLockApp();
}

CTestAuto::~CTestAuto()
{
    --s_nLive;
    // Pairs with the lock taken in the constructor; a missing call would keep the program running.
    AfxOleUnlockApp();
}

BSTR CTestAuto::GetName()
{
    return AfxAllocSysString(m_strName);
}

void CTestAuto::SetName(LPCTSTR lpszName)
{
    m_strName = lpszName;
}

SCODE CTestAuto::Add(long nValue, long* pnTotal)
{
    // Checked before the count changes, so a failed call leaves it as it was. With a count of 5,
    // adding 3 stores and returns 8.
    if (pnTotal == NULL)
        return E_POINTER;
    m_nCount += nValue;
    *pnTotal = m_nCount;
    return S_OK;
}

BSTR CTestAuto::Concat(LPCTSTR a, LPCTSTR b)
{
    // The caller owns the returned string and frees it.
    return AfxAllocSysString(CString(a) + b);
}

void CTestAuto::Fail()
{
    // Reaches the client as a dispatch exception with code 1234 and this text.
    AfxThrowOleDispatchException(1234, "the member failed on purpose");
}

long CTestAuto::ProcessId()
{
    return (long)::GetCurrentProcessId();
}

long CTestAuto::VisibleWindows()
{
    return oletest::VisibleWindowsOf(::GetCurrentProcessId());
}

BOOL CTestAuto::Negate(BOOL b)
{
    return !b;
}
