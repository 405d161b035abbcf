/*
 * Supplies the module side of the tests on module state, exceptions and map keys. Exports that
 * query state, throw or open files first switch to this DLL's module state, and the caller's state
 * returns when the scope ends, also by exception. HashKey counts its calls for TestDllHashCalls,
 * while DllMain stores at attach time the answer that TestDllClassListedAtAttach gives later.
 */
#include "afxtestdll.h"
#include <ctype.h>

IMPLEMENT_SERIAL(CTestDllShape, CObject, 2)

void TestDllGetStateInfo(TestDllStateInfo* pInfo)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    pInfo->pState = AfxGetModuleState();
    pInfo->pStatic = AfxGetStaticModuleState();
    pInfo->hInstance = AfxGetInstanceHandle();
    pInfo->hResource = AfxGetResourceHandle();
    pInfo->pFoundShape = CRuntimeClass::FromName("CTestDllShape");
}

AFX_MODULE_STATE* TestDllGetStaticState()
{
    return AfxGetStaticModuleState();
}

void TestDllThrowFileException(LPCTSTR lpszFileName)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    throw new CFileException(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, lpszFileName);
}

void TestDllOpenMissingFile(LPCTSTR lpszFileName)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CFile file(lpszFileName, CFile::modeRead | CFile::shareDenyNone);
}

static int s_nHashCalls = 0;

template<> UINT AFXAPI HashKey<LPCSTR>(LPCSTR key)
{
    s_nHashCalls++;
    // The cast keeps bytes above 127 from reaching toupper as negative values. An empty key hashes
    // to 0, its terminator.
    return (UINT)toupper((unsigned char)key[0]);
}

template<> BOOL AFXAPI CompareElements<LPCSTR, LPCSTR>(const LPCSTR* pElement1,
                                                      const LPCSTR* pElement2)
{
    return _stricmp(*pElement1, *pElement2) == 0;
}

int TestDllHashCalls()
{
    return s_nHashCalls;
}

static BOOL s_bClassListedAtAttach = FALSE;

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID)
{
    // Global objects, which register the class, are constructed by the C runtime before DllMain
    // runs.
    if (dwReason == DLL_PROCESS_ATTACH)
        s_bClassListedAtAttach =
            AfxFindRuntimeClass("CTestDllShape", AfxGetStaticModuleState()) != NULL;
    return TRUE;
}

BOOL TestDllClassListedAtAttach()
{
    return s_bClassListedAtAttach;
}
