// Entry point compiled into each extension module that has no other work to
// do at load time: it joins the program's list of extension libraries on
// load and leaves it on unload.
#include <afxdll.h>

AFX_EXTENSION_DLLMAIN()
