// The document library is an extension module of the framework: on load it
// joins the program's list of extension libraries, so its classes can be
// found by name from other modules (archives, the class library).
#include <afxdll.h>

AFX_EXTENSION_DLLMAIN()
