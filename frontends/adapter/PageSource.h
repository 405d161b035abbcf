// A Quire document opened for one call of the adapter.  Each call has a
// document object of its own, so the flat interface's one current document
// (the page control's, or a host's own) is never replaced or closed by the
// adapter; the file is closed again when the source goes.
#pragma once

#include <windows.h>

class CQuire;

class CPageSource
{
public:
    CPageSource();
    ~CPageSource();
    CPageSource(const CPageSource&) = delete;
    CPageSource& operator=(const CPageSource&) = delete;

    // The document library's code (0 when the file is a readable document).
    UINT Open(const char* path);
    long GetPageCount() const;
    // The page's image as a packed bitmap in global memory (the caller's);
    // the library's code.
    UINT GetPageBitmap(int page, HGLOBAL* pOut);

private:
    CQuire* m_pQuire;
    bool m_bOpen;
};
