// Linkage of the class library QuireClassLib.qxm: exported when the library
// itself is built, imported by the viewer and every other user.
#ifndef QUIRE_CLASSLIBEXPORT_H
#define QUIRE_CLASSLIBEXPORT_H

#ifdef QUIRECLASSLIB_BUILD
#define CLASSLIB_API __declspec(dllexport)
#else
#define CLASSLIB_API __declspec(dllimport)
#endif

#endif // QUIRE_CLASSLIBEXPORT_H
