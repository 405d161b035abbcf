// The test server's classes, built into the server program and into the
// in-process tests alike.
#ifndef QUIRE_OLETESTOBJECTS_H
#define QUIRE_OLETESTOBJECTS_H

#include <afxdisp.h>

// Identifiers of the type library (OleTest.idl).
extern const GUID LIBID_QuireOleTest;
extern const IID IID_ITestAutoDisp;

#define OLETEST_AUTO_PROGID "Quire.OleTest.Auto"

// An automation object: two properties and a few methods of the argument
// and result types the system's automation members use.
class CTestAuto : public CCmdTarget
{
    DECLARE_DYNCREATE(CTestAuto)
    DECLARE_OLECREATE(CTestAuto)
    DECLARE_OLETYPELIB(CTestAuto)
public:
    CTestAuto();
    virtual ~CTestAuto();

    long m_nCount;
    CString m_strName;
    static int s_nLive;   // objects alive in this process

protected:
    afx_msg BSTR GetName();
    afx_msg void SetName(LPCTSTR lpszName);
    afx_msg SCODE Add(long nValue, long* pnTotal);
    afx_msg BSTR Concat(LPCTSTR a, LPCTSTR b);
    afx_msg void Fail();
    afx_msg long ProcessId();
    afx_msg long VisibleWindows();
    afx_msg BOOL Negate(BOOL b);

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};

#endif // QUIRE_OLETESTOBJECTS_H
