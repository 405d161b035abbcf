// The frame of a document active in place in a container: a resize bar, a
// drop target and the in-place toolbar (with the tool managers' buttons
// merged in) placed in the container's frame.
#pragma once

#include <afxole.h>
#include "ClassLibExport.h"
#include "DToolBar.h"

class CLASSLIB_API CInPlaceFrame : public COleDocIPFrameWnd
{
    DECLARE_SERIAL(CInPlaceFrame)
public:
    CInPlaceFrame();
    virtual ~CInPlaceFrame();

    CDToolBar* GetToolBar() { return &m_wndToolBar; }
    virtual BOOL OnCreateControlBars(CFrameWnd* pWndFrame, CFrameWnd* pWndDoc);
    // Lays out the container's frame again after the toolbar changed.
    void RepaintToolbar();

protected:
    CDToolBar m_wndToolBar;
    COleDropTarget m_dropTarget;
    COleResizeBar m_wndResizeBar;
    BOOL m_bToolBarPrepared;
    CFrameWnd* m_pContainerFrame;   // while the toolbar sits there

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnViewToolbarText();
    afx_msg void OnUpdateViewToolbarText(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};
