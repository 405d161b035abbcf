// Extensions of the framework's drawing: metafile device contexts.
#ifndef QUIRE_AFXEXT_H
#define QUIRE_AFXEXT_H

#include "afxwin.h"

// A device context recording into a metafile.  Output goes to the metafile
// (m_hDC); measuring and other queries go to the reference device given at
// creation (m_hAttribDC), so text laid out for the screen records as it
// would show there.
class AFX_CORE_API CMetaFileDC : public CDC
{
    DECLARE_DYNAMIC(CMetaFileDC)
public:
    CMetaFileDC();
    virtual ~CMetaFileDC();   // an unclosed metafile is discarded

    // A Windows metafile in memory (lpszFilename NULL) or on disk; it has
    // no attribute context until SetAttribDC gives it one.
    BOOL Create(LPCTSTR lpszFilename = NULL);
    // An enhanced metafile over pDCRef (the screen when NULL); lpBounds in
    // .01 mm, NULL to have the recording compute them.
    BOOL CreateEnhanced(CDC* pDCRef, LPCTSTR lpszFileName, LPCRECT lpBounds,
                        LPCTSTR lpszDescription);
    HMETAFILE Close();
    HENHMETAFILE CloseEnhanced();

    virtual void SetAttribDC(HDC hDC);

protected:
    BOOL m_bEnhanced;
};

#endif // QUIRE_AFXEXT_H
