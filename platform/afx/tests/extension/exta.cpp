// Extension module for the tests: two classes, resources ONLYA and SHARED.
#include <afxdll.h>

class CExtAlphaFirst : public CObject { DECLARE_SERIAL(CExtAlphaFirst) };
IMPLEMENT_SERIAL(CExtAlphaFirst, CObject, 1)

class CExtAlphaSecond : public CObject { DECLARE_SERIAL(CExtAlphaSecond) };
IMPLEMENT_SERIAL(CExtAlphaSecond, CObject, 1)
