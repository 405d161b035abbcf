// Gem records: a page as an array of global memory blocks, one per object,
// carried in a VARIANT of type VT_ARRAY | VT_I4; the host's side of a page.
#pragma once

#include <windows.h>
#include <oaidl.h>

class CDPageObject;

// Record sizes in bytes.
enum : DWORD
{
    GEM_GROUP = 116, GEM_PAGE = 128, GEM_IMAGE = 140, GEM_TEXT = 269, GEM_ARROW = 176,
    GEM_SHAPE = 136, GEM_POLY = 148
};

bool PageToGems(CDPageObject* page, VARIANT& gems, int& count);
// Null when element 0 gives no page. Records that cannot be read (unknown
// type, sizes that do not fit the block, a parent that is not an earlier
// group) give no object; nothing of a refused record is kept.
CDPageObject* GemsToPage(const VARIANT& gems, int count);
bool FreeGems(VARIANT& gems);
