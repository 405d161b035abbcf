// The compiled form of quirebase.idl: the platform's own declarations of the
// standard types and interfaces, which every generated interface header
// includes.
#ifndef QUIREBASE_H
#define QUIREBASE_H

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <ocidl.h>
#include <olectl.h>

#endif
