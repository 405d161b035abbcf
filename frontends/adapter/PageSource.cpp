/*
 * Wraps a library object that the first Open creates, and lets the page calls through only while
 * the last Open succeeded. Otherwise the page count is 0 and a bitmap request gives QUIRE_NODOC.
 */
#include "PageSource.h"

#include <DIB.h>
#include <Quire.h>

#include <new>

CPageSource::CPageSource() : m_pQuire(NULL), m_bOpen(false)
{
}

CPageSource::~CPageSource()
{
    if (m_bOpen)
        m_pQuire->Close();
    delete m_pQuire;
}

UINT CPageSource::Open(const char* path)
{
    if (m_pQuire == NULL)
        m_pQuire = new (std::nothrow) CQuire;
    if (m_pQuire == NULL)
        return QUIRE_NOMEMORY;
    UINT code = m_pQuire->Load(path);
    // A failed load clears the flag too, so the destructor calls Close only after a successful
    // one.
    m_bOpen = code == QUIRE_OK;
    return code;
}

long CPageSource::GetPageCount() const
{
    return m_bOpen ? (long)m_pQuire->GetNumPages() : 0;
}

UINT CPageSource::GetPageBitmap(int page, HGLOBAL* pOut)
{
    *pOut = NULL;
    if (!m_bOpen)
        return QUIRE_NODOC;
    CDIB* dib = NULL;
    UINT code = m_pQuire->GetDIB(page, &dib, 0, 0);
    // Success without a header or bits becomes an error here, because the size calculation below
    // reads through the bitmap.
    if (code == QUIRE_OK && (dib == NULL || dib->m_lpBMIH == NULL || dib->m_lpBits == NULL))
        code = QUIRE_NOMEMORY;
    if (code == QUIRE_OK)
    {
        // The handle holds the rows the bitmap really has (padded to whole
        // DWORDs), whatever its header's image size said.
        dib->m_lpBMIH->biSizeImage = (DWORD)dib->GetBytesPerLine() * (DWORD)dib->GetHeight();
        *pOut = (HGLOBAL)dib->CreateHandle();
        if (*pOut == NULL)
            code = QUIRE_NOMEMORY;
    }
    delete dib;
    return code;
}
