// Test module: a framework DLL with classes and "IsAutoLoad", but it never
// makes itself an extension library.
#include <afxdll.h>

class CPlainTool : public CObject { DECLARE_SERIAL(CPlainTool) };
IMPLEMENT_SERIAL(CPlainTool, CObject, 1)

extern "C" BOOL WINAPI IsAutoLoad(LPCSTR)
{
    return TRUE;
}
