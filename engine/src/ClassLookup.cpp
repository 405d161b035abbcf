// Objects and run-time classes by name, the resource module of a class, the
// resource switch, and the hashes of map keys.
#include "ClassLib.h"
#include <ClassBroker.h>
#include <afxdll.h>
#include <zlib.h>

namespace {

BOOL ListHolds(const CRuntimeClass* pList, const CRuntimeClass* pClass)
{
    for (; pList != NULL; pList = pList->m_pNextClass)
        if (pList == pClass)
            return TRUE;
    return FALSE;
}

} // namespace

CRuntimeClass* WINAPI GetRuntimeClass(const char* lpszName)
{
    if (lpszName == NULL)
        return NULL;
    // A catalogued class comes from its module, loaded on first use; the
    // catalogue's answer stands even when that load fails.
    if (CClassInfo* pInfo = CClassBroker::GetClassInfo(lpszName))
    {
        if (!pInfo->IsLibraryLoaded() && !pInfo->LoadLibrary())
            return NULL;
        return pInfo->GetObjectClass();
    }
    // The program's classes, then its extension modules' in load order.
    return CRuntimeClass::FromName(lpszName);
}

CObject* WINAPI GetObject(const char* lpszName)
{
    CRuntimeClass* pClass = GetRuntimeClass(lpszName);
    return pClass != NULL ? pClass->CreateObject() : NULL;
}

HINSTANCE WINAPI GetResourceHandle(CRuntimeClass* pClass)
{
    HINSTANCE hResult = AfxGetResourceHandle();
    if (pClass == NULL)
        return hResult;
    // Nothing here throws: the lock is released on the one way out.
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    if (!ListHolds(AfxGetModuleState()->m_pClassList, pClass))
        for (CDynLinkLibrary* pDLL = AfxGetFirstDynLinkLibrary(); pDLL != NULL; pDLL = pDLL->m_pNextDLL)
            if (ListHolds(pDLL->m_pClassList, pClass))
            {
                hResult = pDLL->m_hResource;
                break;
            }
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);
    return hResult;
}

CCodexResourceSwitch::CCodexResourceSwitch(CRuntimeClass* pClass)
    : m_hPrevious(AfxGetResourceHandle()), m_hSwitched(GetResourceHandle(pClass))
{
    AfxSetResourceHandle(m_hSwitched);
}

CCodexResourceSwitch::~CCodexResourceSwitch()
{
    AfxSetResourceHandle(m_hPrevious);
}

UINT AFXAPI HashKey(CString& key)
{
    return (UINT)crc32(0L, (const Bytef*)(LPCTSTR)key, (uInt)key.GetLength());
}

UINT AFXAPI HashKey(void*& key)
{
    return (UINT)(DWORD_PTR)key;
}

template <> UINT AFXAPI HashKey<void*>(void* key)
{
    return (UINT)(DWORD_PTR)key;
}

UINT AFXAPI HashKey(CSize& key)
{
    return (UINT)(key.cx >> 8) ^ (UINT)key.cy;
}
