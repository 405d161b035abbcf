// Linkage of the class broker library: exported when the library itself is
// built, imported by everybody else.
#ifndef QUIRE_BROKEREXPORT_H
#define QUIRE_BROKEREXPORT_H

#ifdef _CLASSBROKER_IMPL
#define CLASSBROKER_API __declspec(dllexport)
#else
#define CLASSBROKER_API __declspec(dllimport)
#endif

#endif // QUIRE_BROKEREXPORT_H
