// The module: one source for the life of the module, registered with the
// engine while the module is loaded.
#include "QuireSource.h"

#include <new>

namespace
{
class CQuireSourceModule
{
public:
    CQuireSourceModule() : m_pSource(new (std::nothrow) ESOURCE_QUIRE)
    {
        ZetaRegisterSource(m_pSource);
    }
    ~CQuireSourceModule()
    {
        ZetaUnregisterSource(m_pSource);
        delete m_pSource;
    }

private:
    ESOURCE_QUIRE* m_pSource;
};

CQuireSourceModule theModule;
}
