// Test plug-in: one class asked to be created automatically and one whose
// name the alpha plug-in declares as well.
#include <afxdll.h>
#include <string.h>
#include "TestPlugin.h"

static CStaticProbe s_probe("beta");

class CBetaTool : public CObject { DECLARE_SERIAL(CBetaTool) };
IMPLEMENT_SERIAL(CBetaTool, CObject, 1)

class CShared : public CObject { DECLARE_SERIAL(CShared) };
IMPLEMENT_SERIAL(CShared, CObject, 1)

extern "C" BOOL WINAPI IsAutoLoad(LPCSTR lpszClassName)
{
    // Any nonzero value means yes.
    return strcmp(lpszClassName, "CBetaTool") == 0 ? 7 : 0;
}
