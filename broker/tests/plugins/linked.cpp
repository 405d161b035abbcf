/*
 * Implements CLinkedTool and answers yes to IsAutoLoad, whatever the name.
 */
#include <afxdll.h>
#include "linked.h"

IMPLEMENT_SERIAL(CLinkedTool, CObject, 1)

extern "C" BOOL WINAPI IsAutoLoad(LPCSTR)
{
    return TRUE;
}
