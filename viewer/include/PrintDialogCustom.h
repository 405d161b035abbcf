// The viewer's print dialog: the common print dialog on the template of
// the resource library, which asks besides the page range what to print
// (page image or recognised text), whether to print the annotations and
// whether page images keep their background.  Copies and collation come
// from the printer's settings; their controls are never shown.
#pragma once

#include <afxdlgs.h>
#include "ClassLibExport.h"

class CLASSLIB_API CPrintDialogCustom : public CPrintDialog
{
    DECLARE_DYNAMIC(CPrintDialogCustom)
public:
    enum { PrintImage = 0, PrintText = 1 };
    enum { BackgroundRemoved = 0, BackgroundKept = 1, BackgroundPagesDiffer = 2,
           BackgroundNone = 3 };

    CPrintDialogCustom(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd = NULL);
    // The template of the resource library (its module's resources).
    void UseTemplate();

    int m_nPrintWhat;        // PrintImage or PrintText
    int m_nAnnotations;      // 0 or 1
    int m_nBackground;       // one of the Background values
    int m_nBackgroundAvailable;   // 0 when no page has a background setting
    int m_nRangeChoice;      // index in the range radio group (0: all pages)
    int m_nFromPage;
    int m_nToPage;

    virtual BOOL OnInitDialog();

protected:
    BOOL m_bBackgroundShown;
    virtual void DoDataExchange(CDataExchange* pDX);

    afx_msg void OnPrintImage();
    afx_msg void OnPrintText();
    afx_msg void OnAnnotations();
    afx_msg void OnBackground();
    afx_msg void OnPrintHelp();
    DECLARE_MESSAGE_MAP()
};
