// The class library's checked heap (tests switch it on): freed blocks are
// poisoned and held back, so that use after free fails loudly.
#pragma once

#include <afx.h>
#include "ClassLibExport.h"

// Switches poisoning on or off; switching off releases what is held back
// and checks that none of it was written after it was freed.
CLASSLIB_API void EngineCheckHeap(BOOL bOn);
// The checked free, for modules that route their own deletes through it.
CLASSLIB_API void EngineFree(void* p);
