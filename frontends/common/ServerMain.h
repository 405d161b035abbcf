// The entry points of the front ends' in-process servers (DllMain and the
// four COM exports, ServerMain.cpp) over the object map and type library
// that each server names here.
#pragma once

#include <atlcom.h>

_ATL_OBJMAP_ENTRY* ServerObjectMap();
const GUID& ServerLibid();
