// What the tool managers of the viewer share about their resources: a
// manager's menu, accelerators and toolbar come from the resource module of
// its class, each only when that module holds it.
#pragma once

#include "Behavior.h"
#include <afxwin.h>

class CDToolBar;
class CManager;

// TRUE when the resource module of the class holds resource nID (not 0) of
// the type.
CLASSLIB_API BOOL HasResource(CRuntimeClass* pClass, UINT nID, LPCSTR type);

// A new array (the caller frees it with delete[]): the entries of the
// class's accelerator resource nID, under the listener's global command
// identifiers, followed by the inherited entries, which it frees; the count
// of entries.  Without the resource, the inherited table as it is.  With
// ppOut NULL only the count.
CLASSLIB_API int ManagerAccelerators(CEventListener* pListener, CRuntimeClass* pClass, UINT nID,
                                     ACCEL* pInherited, int nInherited, ACCEL** ppOut);

// The manager's toolbar resource nID merged into the frame's bar, or taken
// out of it again; nothing when the class's module lacks the resource.
CLASSLIB_API void LoadManagerToolBar(CManager* pManager, CRuntimeClass* pClass, UINT nID,
                                     CDToolBar* pFrameBar);
CLASSLIB_API void RemoveManagerToolBar(CManager* pManager, CRuntimeClass* pClass, UINT nID,
                                       CDToolBar* pFrameBar);
