// Behaviours drawn over page content that the user can point at
// (annotations, spans, regions, crop boxes): attached and visible states,
// an area and a text, the appearance of covered leaves, hit tests, a popup
// menu with Remove and Properties, undoable removal and the page's mouse
// capture.
#pragma once

#include "Behavior.h"
#include <EngineRes.h>


// Event-mode bit that keeps a page capture against other listeners.
#define CLISTENER_CAPTURE_PERSISTENT 0x80

class CLASSLIB_API CContextListener : public CBehavior
{
    DECLARE_SERIAL(CContextListener)

public:
    CContextListener();
    explicit CContextListener(CLayer& layer);
    virtual ~CContextListener();

    CSize GetZoom();
    CSize GetLastZoom();
    int GetEventMode() const { return m_nEventMode; }
    void SetEventMode(int nMode) { m_nEventMode = nMode; }

    // CEventListener / CBehavior
    virtual BOOL HandlePopupID(UINT nID, POINT pt);
    virtual BOOL EventBefore(CCodexEvent* pEvent);
    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnRButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnCaptureChanged(CCodexEvent* pEvent);
    virtual BOOL SplitBefore(UINT nAt, int nRows, CIDEG* pNode, CIDEG* pNewNode);
    virtual BOOL SplitAfter(UINT nAt, int nRows, CIDEG* pNode, CIDEG* pNewNode);
    virtual BOOL JoinBefore(CIDEG* pOther, int nFlag);
    virtual BOOL JoinAfter(CIDEG* pNode, int nFlag);
    virtual void SetParentPage(CIDEGINodePage* pPage);
    virtual CIDEGINodePage* GetParentPage();

    // Added by the context listener.
    virtual BOOL Appearance(CDC* pDC, CIDEG* pLeaf);
    virtual void Repaint();
    virtual CRect GetRect();
    virtual CString GetText();
    virtual void Attach();
    virtual void Remove();
    virtual BOOL IsAttached();
    virtual BOOL IsInside(CPoint point, UINT nPage);
    virtual BOOL IsInside(CIDEG* pNode, int, int);
    virtual CIDEG* GetStartNode();
    virtual void Show(BOOL bShow);
    virtual BOOL IsShowing();
    virtual void Prioritize();
    virtual void OnRemove();
    virtual void OnProperties();

protected:
    virtual CIDEGINodeMenu* GetMenuPopupIDEG();
    virtual void RasterOp(CDC* pDC, COLORREF colour, DWORD dwRop);
    virtual void Outline(CDC* pDC, COLORREF colour);
    virtual void Underline(CDC* pDC, COLORREF colour);

    // The page's mouse capture.
    void SetCapture();
    void UnsetCapture();

    afx_msg void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI);

    BOOL m_bAttached;
    BOOL m_bVisible;
    int m_nEventMode;

private:
    void RegisterCommands();

    DECLARE_MESSAGE_MAP()
};
