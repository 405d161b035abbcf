// Test plug-in: extension classes, no "IsAutoLoad" export.
#include <afxdll.h>

class CNoAutoTool : public CObject { DECLARE_SERIAL(CNoAutoTool) };
IMPLEMENT_SERIAL(CNoAutoTool, CObject, 1)
