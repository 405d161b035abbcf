// Test plug-in: a tool class, a class whose name the test program also
// declares, and one that cannot be created dynamically.
#include <afxdll.h>
#include "ClassLibTestTool.h"

class CTestToolMan : public CObject { DECLARE_SERIAL(CTestToolMan) };
IMPLEMENT_SERIAL(CTestToolMan, CObject, 1)

class CShadowed : public CObject { DECLARE_SERIAL(CShadowed) };
IMPLEMENT_SERIAL(CShadowed, CObject, 1)

class CTestFixed : public CObject { DECLARE_DYNAMIC(CTestFixed) };
IMPLEMENT_DYNAMIC(CTestFixed, CObject)
static AFX_CLASSINIT s_initTestFixed(RUNTIME_CLASS(CTestFixed));
