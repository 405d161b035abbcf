// A small module for the framework tests: its classes, its module state and
// exceptions thrown inside it, seen from the test program.
#ifndef AFXTESTDLL_H
#define AFXTESTDLL_H

#include <afxtempl.h>

#ifdef AFX_TESTDLL_IMPL
#define TESTDLL_API __declspec(dllexport)
#else
#define TESTDLL_API __declspec(dllimport)
#endif

class TESTDLL_API CTestDllShape : public CObject
{
    DECLARE_SERIAL(CTestDllShape)
public:
    CTestDllShape() : m_nSides(3) {}
    int m_nSides;
};

struct TestDllStateInfo
{
    AFX_MODULE_STATE* pState;      // AfxGetModuleState() inside the export
    AFX_MODULE_STATE* pStatic;     // the DLL's own AfxGetStaticModuleState()
    HINSTANCE hInstance;           // AfxGetInstanceHandle() inside
    HINSTANCE hResource;           // AfxGetResourceHandle() inside
    CRuntimeClass* pFoundShape;    // CRuntimeClass::FromName("CTestDllShape") inside
};

// Runs under the DLL's own module state.
TESTDLL_API void TestDllGetStateInfo(TestDllStateInfo* pInfo);
TESTDLL_API AFX_MODULE_STATE* TestDllGetStaticState();
// Throws a CFileException* (cause fileNotFound) created inside the DLL.
TESTDLL_API void TestDllThrowFileException(LPCTSTR lpszFileName);
// Opens a file that does not exist with the throwing CFile constructor.
TESTDLL_API void TestDllOpenMissingFile(LPCTSTR lpszFileName);

// C-string keys of CMap hashed and compared by this module, as a library
// of the system provides them to every other module: hash = the upper-cased
// first byte (so "name" and "NAME" meet in one bucket), equality without
// regard to case.
template<> TESTDLL_API UINT AFXAPI HashKey<LPCSTR>(LPCSTR key);
template<> TESTDLL_API BOOL AFXAPI CompareElements<LPCSTR, LPCSTR>(const LPCSTR* pElement1,
                                                                       const LPCSTR* pElement2);
TESTDLL_API int TestDllHashCalls();

// Whether CTestDllShape was already on the DLL's class list when its entry
// point ran for DLL_PROCESS_ATTACH.
TESTDLL_API BOOL TestDllClassListedAtAttach();   // how often HashKey<LPCSTR> ran

#endif
