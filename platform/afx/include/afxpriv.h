// The framework's private window messages: sent between the framework's own
// windows (frames, views, control bars, dialogs) and by its message loop.
#ifndef QUIRE_AFXPRIV_H
#define QUIRE_AFXPRIV_H

#include "afxwin.h"

#define WM_QUERYAFXWNDPROC  0x0360  // answers 1 when the window is the framework's
#define WM_SIZEPARENT       0x0361  // lParam = AFX_SIZEPARENTPARAMS*
#define WM_SETMESSAGESTRING 0x0362  // wParam = string id, or lParam = text
#define WM_IDLEUPDATECMDUI  0x0363  // wParam = bDisableIfNoHandler
#define WM_INITIALUPDATE    0x0364  // first update of views
#define WM_COMMANDHELP      0x0365  // lResult = TRUE when help was given
#define WM_HELPHITTEST      0x0366  // lResult = help context, lParam = point
#define WM_EXITHELPMODE     0x0367
#define WM_RECALCPARENT     0x0368
#define WM_SIZECHILD        0x0369
#define WM_KICKIDLE         0x036A  // posted by modal loops when idle
#define WM_QUERYCENTERWND   0x036B
#define WM_DISABLEMODAL     0x036C
#define WM_FLOATSTATUS      0x036D
#define WM_ACTIVATETOPLEVEL 0x036E
#define WM_QUERY3DCONTROLS  0x036F

// Temporary objects (windows, menus, device contexts, GDI objects) that
// FromHandle made on this thread and idle time has not freed yet.
AFX_CORE_API UINT AFXAPI AfxGetTempObjectCount();

// Flags of CWnd::RunModalLoop
#define MLF_NOIDLEMSG       0x0001  // no WM_ENTERIDLE to the owner
#define MLF_NOKICKIDLE      0x0002  // no WM_KICKIDLE to the window
#define MLF_SHOWONIDLE      0x0004  // show the window when the queue first empties

#endif // QUIRE_AFXPRIV_H
