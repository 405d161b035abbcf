// Metafile device contexts: recording into a metafile with a separate
// attribute context for measuring.
#include "afximpl.h"
#include <afxext.h>

IMPLEMENT_DYNAMIC(CMetaFileDC, CDC)

CMetaFileDC::CMetaFileDC() : m_bEnhanced(FALSE) {}

CMetaFileDC::~CMetaFileDC()
{
    if (m_hDC == NULL)
        return;
    // Never closed: the recording is thrown away.
    if (m_bEnhanced)
        ::DeleteEnhMetaFile(CloseEnhanced());
    else
        ::DeleteMetaFile(Close());
}

BOOL CMetaFileDC::Create(LPCTSTR lpszFilename)
{
    if (m_hDC != NULL)
        return FALSE;
    if (!Attach(::CreateMetaFileA(lpszFilename)))
        return FALSE;
    m_bEnhanced = FALSE;
    m_hAttribDC = NULL;   // a plain metafile has nothing to measure with
    return TRUE;
}

BOOL CMetaFileDC::CreateEnhanced(CDC* pDCRef, LPCTSTR lpszFileName, LPCRECT lpBounds,
                                 LPCTSTR lpszDescription)
{
    if (m_hDC != NULL)
        return FALSE;
    HDC hRef = pDCRef != NULL ? pDCRef->m_hAttribDC : NULL;
    if (!Attach(::CreateEnhMetaFileA(hRef, lpszFileName, lpBounds, lpszDescription)))
        return FALSE;
    m_bEnhanced = TRUE;
    // The reference device answers queries; without one the recording
    // answers for the screen it was made for.
    SetAttribDC(hRef != NULL ? hRef : m_hDC);
    return TRUE;
}

HMETAFILE CMetaFileDC::Close()
{
    if (m_hDC == NULL || m_bEnhanced)
        return NULL;
    return ::CloseMetaFile(Detach());
}

HENHMETAFILE CMetaFileDC::CloseEnhanced()
{
    if (m_hDC == NULL || !m_bEnhanced)
        return NULL;
    return ::CloseEnhMetaFile(Detach());
}

void CMetaFileDC::SetAttribDC(HDC hDC)
{
    m_hAttribDC = hDC;
}
