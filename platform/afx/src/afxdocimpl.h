// Internals shared by the sources of documents, frames and control bars.
#ifndef QUIRE_AFXDOCIMPL_H
#define QUIRE_AFXDOCIMPL_H

#include "afximpl.h"

// The four bands of a frame, in the order docking tries them.
struct AFX_DOCKBAND
{
    DWORD dwStyle;   // CBRS_ALIGN_ side
    UINT nID;        // the band's identifier
};
extern const AFX_DOCKBAND afxDockBands[4];

// lpszText, with ":n" when the document shows in more than one frame.
CString AfxWithWindowNumber(LPCTSTR lpszText, int nWindow);
// Sets the window's text unless it already reads so (no needless repaint).
void AfxSetWindowTextIfChanged(CWnd* pWnd, LPCTSTR lpszText);

// Routes a command through an MDI child for its MDI frame: the child's
// view, document and frame, leaving the application to the MDI frame.
BOOL AfxRouteThroughMDIChild(CFrameWnd* pChild, UINT nID, int nCode, void* pExtra,
                             AFX_CMDHANDLERINFO* pHandlerInfo);

#endif // QUIRE_AFXDOCIMPL_H
