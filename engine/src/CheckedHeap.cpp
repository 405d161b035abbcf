// The checked heap: with it switched on, every block that code of this
// module frees is overwritten with 0xDD and kept back for a while before it
// really goes, so that an object used after its owner deleted it reads
// poison (and its virtual calls crash) instead of working by luck; a block
// written after it was freed is reported when it finally goes.  Off (the
// default) a delete is a plain free.
#include <afx.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ClassLibExport.h"
#include "CheckedHeap.h"

namespace {

const size_t QuarantineSize = 8192;
const unsigned char Poison = 0xDD;

bool s_bChecked = false;
void* s_blocks[QuarantineSize];
size_t s_next = 0;

void Release(void* p)
{
    size_t n = _msize(p);
    const unsigned char* bytes = (const unsigned char*)p;
    for (size_t i = 0; i < n; i++)
    {
        if (bytes[i] != Poison)
        {
            fprintf(stderr, "checked heap: block %p of %u bytes written at +%u after it was freed\n",
                    p, (unsigned)n, (unsigned)i);
            fflush(stderr);
            abort();
        }
    }
    free(p);
}

void Free(void* p) noexcept
{
    if (p == NULL)
        return;
    if (!s_bChecked)
    {
        free(p);
        return;
    }
    memset(p, Poison, _msize(p));
    if (s_blocks[s_next] != NULL)
        Release(s_blocks[s_next]);
    s_blocks[s_next] = p;
    s_next = (s_next + 1) % QuarantineSize;
}

} // namespace

CLASSLIB_API void EngineFree(void* p)
{
    Free(p);
}

CLASSLIB_API void EngineCheckHeap(BOOL bOn)
{
    if (!bOn)
    {
        for (size_t i = 0; i < QuarantineSize; i++)
        {
            if (s_blocks[i] != NULL)
                Release(s_blocks[i]);
            s_blocks[i] = NULL;
        }
        s_next = 0;
    }
    s_bChecked = bOn != FALSE;
}

// Every delete of this module goes through the checked heap's Free.
static const bool s_bRouted = (AfxSetModuleFree(Free), true);
