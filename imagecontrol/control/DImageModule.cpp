// The control's module: the object map with its one class, the four entry
// points, and the binding of the language library, which every menu,
// string, bitmap and cursor of the control comes from.
#include "DImageCtl.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_DImage, CDImage)
END_OBJECT_MAP()

namespace {

// Binds the language library as the resource instance; false when it
// cannot be loaded (the user has been told).
bool BindLanguageLibrary()
{
    if (_Module.m_hInstResource && _Module.m_hInstResource != _Module.m_hInst) return true;
    HMODULE library = LoadLanguageResourceDll(kControlModuleName);
    if (!library) return false;
    _Module.m_hInstResource = library;
    SetResourceInstance(library);
    return true;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        _Module.Init(ObjectMap, instance, &LIBID_IMAGECONTROLLib);
        SetControlModule(instance);
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        _Module.Term();
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!BindLanguageLibrary()) return E_FAIL;
    return _Module.GetClassObject(rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow()
{
    if (_Module.GetLockCount() != 0) return S_FALSE;
    HINSTANCE library = _Module.m_hInstResource;
    if (library && library != _Module.m_hInst && FreeLanguageResourceDll(library)) {
        _Module.m_hInstResource = _Module.m_hInst;
        SetResourceInstance(nullptr);
    }
    return S_OK;
}

STDAPI DllRegisterServer()
{
    return _Module.RegisterServer(TRUE);
}

STDAPI DllUnregisterServer()
{
    return _Module.UnregisterServer(TRUE);
}
