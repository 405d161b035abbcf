// Extension module for the tests: one class, resources ONLYB and SHARED.
#include <afxdll.h>

class CExtBeta : public CObject { DECLARE_SERIAL(CExtBeta) };
IMPLEMENT_SERIAL(CExtBeta, CObject, 1)
