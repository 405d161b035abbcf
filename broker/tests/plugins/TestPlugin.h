// What the broker's test plug-ins and the test program share: the program
// exports BrokerTestNote, through which the plug-ins report their static
// objects being built and torn down.
#ifndef QUIRE_BROKER_TESTPLUGIN_H
#define QUIRE_BROKER_TESTPLUGIN_H

#include <afx.h>

enum { NOTE_STATIC_BUILT = 1, NOTE_STATIC_GONE = 2 };

typedef void (__cdecl* PFN_BROKERTESTNOTE)(const char* lpszModule, int nEvent);

inline void NoteHost(const char* lpszModule, int nEvent)
{
    PFN_BROKERTESTNOTE pfn = (PFN_BROKERTESTNOTE)(void*)::GetProcAddress(
        ::GetModuleHandleA(NULL), "BrokerTestNote");
    if (pfn != NULL)
        pfn(lpszModule, nEvent);
}

// A static object of a plug-in that tells the host when it lives.
class CStaticProbe
{
public:
    explicit CStaticProbe(const char* lpszModule) : m_lpszModule(lpszModule)
        { NoteHost(m_lpszModule, NOTE_STATIC_BUILT); }
    ~CStaticProbe() { NoteHost(m_lpszModule, NOTE_STATIC_GONE); }
private:
    const char* m_lpszModule;
};

// Kinds of exception PluginThrow raises inside the plug-in.
enum { THROW_STD = 0, THROW_FRAMEWORK = 1, THROW_PLUGIN_CLASS = 2 };
typedef void (__cdecl* PFN_PLUGINTHROW)(int nKind);

#endif // QUIRE_BROKER_TESTPLUGIN_H
