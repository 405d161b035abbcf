// The resources of the viewer's tool managers: present or not, and the
// accelerators under global identifiers.
#include "ManagerResources.h"
#include "ClassLib.h"
#include "Layer.h"

BOOL HasResource(CRuntimeClass* pClass, UINT nID, LPCSTR type)
{
    // An identifier of 0 stands for no resource, so callers need not test for it.
    if (nID == 0)
        return FALSE;
    HINSTANCE hModule = GetResourceHandle(pClass);
    return hModule != NULL && ::FindResourceA(hModule, MAKEINTRESOURCEA(nID), type) != NULL;
}

// Takes over pInherited, which must come from new[]: it is either passed on through ppOut or
// deleted, and the caller then owns the table in *ppOut. With 3 own and 2 inherited entries the
// result is 5, own ones first.
int ManagerAccelerators(CEventListener* pListener, CRuntimeClass* pClass, UINT nID,
                        ACCEL* pInherited, int nInherited, ACCEL** ppOut)
{
    HINSTANCE hModule = GetResourceHandle(pClass);
    HACCEL hAccel = hModule != NULL ? ::LoadAcceleratorsA(hModule, MAKEINTRESOURCEA(nID)) : NULL;
    int nOwn = hAccel != NULL ? ::CopyAcceleratorTableA(hAccel, NULL, 0) : 0;
    if (nOwn <= 0 || ppOut == NULL)
    {
        // Without the resource the inherited table as it is; asked only for
        // the count, no table.
        if (ppOut != NULL)
            *ppOut = pInherited;
        else
            delete[] pInherited;
        // A call for the count alone has already deleted pInherited, so the same table cannot be
        // passed in again.
        return nOwn > 0 ? nOwn + nInherited : nInherited;
    }
    ACCEL* pAll = new ACCEL[nOwn + nInherited];
    ::CopyAcceleratorTableA(hAccel, pAll, nOwn);
    for (int i = 0; i < nOwn; i++)
    {
        // A command without a global identifier keeps its own.
        UINT nGlobal = pListener->GetGlobalID(pAll[i].cmd);
        if (nGlobal != 0)
            pAll[i].cmd = (WORD)nGlobal;
    }
    for (int i = 0; i < nInherited; i++)
        pAll[nOwn + i] = pInherited[i];
    delete[] pInherited;
    *ppOut = pAll;
    return nOwn + nInherited;
}

void LoadManagerToolBar(CManager* pManager, CRuntimeClass* pClass, UINT nID, CDToolBar* pFrameBar)
{
    // Loading and removal make the same test, so a toolbar that was skipped here is skipped there
    // too.
    if (HasResource(pClass, nID, RT_TOOLBAR))
        pManager->LoadToolBar(nID, pFrameBar);
}

void RemoveManagerToolBar(CManager* pManager, CRuntimeClass* pClass, UINT nID,
                          CDToolBar* pFrameBar)
{
    if (HasResource(pClass, nID, RT_TOOLBAR))
        pManager->RemoveToolBar(nID, pFrameBar);
}
