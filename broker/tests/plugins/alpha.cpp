// Test plug-in: three creatable classes and one that cannot be created, two
// of them asked to be created automatically, and exceptions of every kind
// thrown from inside the module.
#include <afxdll.h>
// The broker's own IsAutoLoad overload must not clash with a plug-in's.
#include <ClassBroker.h>
#include <stdexcept>
#include <string.h>
#include "TestPlugin.h"

static CStaticProbe s_probe("alpha");
// A static with a non-trivial destructor and heap memory of its own.
static CString s_strGreeting("alpha static string, long enough to allocate");

class CAlphaTool : public CObject { DECLARE_SERIAL(CAlphaTool) };
IMPLEMENT_SERIAL(CAlphaTool, CObject, 1)

class CAlphaData : public CObject { DECLARE_SERIAL(CAlphaData) };
IMPLEMENT_SERIAL(CAlphaData, CObject, 1)

class CShared : public CObject { DECLARE_SERIAL(CShared) };
IMPLEMENT_SERIAL(CShared, CObject, 1)

// Listed in the module's classes but without dynamic creation.
class CAlphaFixed : public CObject { DECLARE_DYNAMIC(CAlphaFixed) };
IMPLEMENT_DYNAMIC(CAlphaFixed, CObject)
static AFX_CLASSINIT s_initAlphaFixed(RUNTIME_CLASS(CAlphaFixed));

class CAlphaError : public std::runtime_error
{
public:
    CAlphaError() : std::runtime_error("alpha error") {}
};

class CAlphaException : public CException { DECLARE_DYNAMIC(CAlphaException) };
IMPLEMENT_DYNAMIC(CAlphaException, CException)

extern "C" BOOL WINAPI IsAutoLoad(LPCSTR lpszClassName)
{
    return strcmp(lpszClassName, "CAlphaTool") == 0
        || strcmp(lpszClassName, "CAlphaFixed") == 0;
}

extern "C" void __cdecl PluginThrow(int nKind)
{
    switch (nKind)
    {
    case THROW_STD:
        throw CAlphaError();
    case THROW_FRAMEWORK:
        AfxThrowFileException(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, s_strGreeting);
    default:
        throw new CAlphaException;
    }
}
