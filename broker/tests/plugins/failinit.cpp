// Test plug-in whose entry point refuses the load.
#include <afxdll.h>
#include <string.h>

class CFailTool : public CObject { DECLARE_SERIAL(CFailTool) };
IMPLEMENT_SERIAL(CFailTool, CObject, 1)

extern "C" BOOL WINAPI IsAutoLoad(LPCSTR)
{
    return TRUE;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID)
{
    return dwReason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}
