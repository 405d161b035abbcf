// The annotation tools of the viewer as tool managers on the document's
// SYSTEM layer.  A tool's command makes its manager the document's grab
// owner; while it holds the grab it turns presses, drags and releases into
// annotations laid on the document's current layer, each with an undo
// record and a usage counter.
//
// A manager's menu, accelerators and toolbar (with its bitmap) share one
// resource number of its module's resource library; they carry the
// module's local command identifier, which the manager registers with the
// message broker while it lives.
#ifndef QUIRE_TOOLMANAGERS_H
#define QUIRE_TOOLMANAGERS_H

#include <Layer.h>

class CAnnPropPage;
class CAnnArrow;
class CAnnFreehand;
class CContextListener;

// What every tool manager shares: its command, resources and property
// page, the grab toggle and the command's state, and the steps of laying
// an annotation.
class CLASSLIB_API CToolManager : public CManager
{
    DECLARE_DYNAMIC(CToolManager)

public:
    virtual ~CToolManager();

    UINT GetCommand() const { return m_nCommand; }
    BOOL HoldsGrab();

    // CBehavior
    virtual CPropertyPage* GetPropertyPage();
    virtual HICON GetCurrentCursor();

    // CManager: the manager's toolbar when its module holds one.
    virtual void LoadToolBar(CDToolBar* pFrameBar);
    virtual void RemoveToolBar(CDToolBar* pFrameBar);
    using CManager::LoadToolBar;
    using CManager::RemoveToolBar;

protected:
    CToolManager(UINT nCommand, UINT nResource, CLayer* pLayer);
    // The rest of a manager's construction, by the class it finally is:
    // under its own resources, the command registered and the page made;
    // pLayer, when given, joined.
    void Construct(CLayer* pLayer);
    // The property page, made by the class that knows its kind.
    virtual CAnnPropPage* NewPropertyPage();
    // The manager's cursor: a system one, or a resource of its module.
    virtual HCURSOR LoadToolCursor();

    // CEventListener: the menu resource merged into the inherited tree.
    virtual CIDEGINodeMenu* GetMenuIDEG();
    // CManager: the accelerators of the resource (under global
    // identifiers) followed by the inherited ones.
    virtual int GetAcceleratorTable(ACCEL** ppOut);

    // The grab to this manager, or back to no one when it holds it.
    void ToggleGrab();
    void UpdateToolCommand(CCmdUI* pCmdUI);

    // The bounding box of the document's current page in view pixels.
    CRect PageRect();
    // A point kept on the page: at most its right and bottom edges, at
    // least 0.
    CPoint Clamp(CPoint point);
    // The annotation joined to its page is stored: the document modified,
    // an undo record of it.
    void Record(CContextListener* pAnnotation);
    static void Count(const char* lpszCounter);
    // The layer a press lays its annotation on: the document's current
    // one (NULL without a document or a point).
    CLayer* PressLayer(CCodexEvent* pEvent);

    UINT m_nCommand;     // local identifier
    UINT m_nResource;    // menu, accelerators, toolbar and its bitmap
    CAnnPropPage* m_pPropPage;   // owned
};

// Arrows and freehand lines: a press starts one, moves extend it, the
// release stores it.
class CLASSLIB_API CLineToolManager : public CToolManager
{
    DECLARE_DYNAMIC(CLineToolManager)

public:
    // An unfinished line goes with the manager.
    virtual ~CLineToolManager();

    CContextListener* GetDrawing() const { return m_pDrawing; }

    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);

protected:
    CLineToolManager(UINT nCommand, UINT nResource, CLayer* pLayer);
    // The line being drawn is removed and deleted (still in a layer of
    // the document: a layer that went first took it along).
    void DiscardDrawing();
    // The new line is the one being drawn, on its page and counted.
    void StartDrawing(CContextListener* pLine, const char* lpszCounter);
    // Whether a move extends the line: one is being drawn and exactly the
    // left button is held; the view then scrolls towards the pointer.
    BOOL Extending(CCodexEvent* pEvent);

    CContextListener* m_pDrawing;   // attached, owned by its layer
};

class CLASSLIB_API CArrowMan : public CLineToolManager
{
    DECLARE_SERIAL(CArrowMan)

public:
    CArrowMan();
    explicit CArrowMan(CLayer* pLayer);

    CAnnArrow* GetArrow() const { return (CAnnArrow*)m_pDrawing; }

    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);

protected:
    virtual CAnnPropPage* NewPropertyPage();
    virtual HCURSOR LoadToolCursor();

    afx_msg void OnEditViewArrow();
    afx_msg void OnUpdateOnEditViewArrow(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CFreehandMan : public CLineToolManager
{
    DECLARE_SERIAL(CFreehandMan)

public:
    CFreehandMan();
    explicit CFreehandMan(CLayer* pLayer);

    CAnnFreehand* GetLine() const { return (CAnnFreehand*)m_pDrawing; }

    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);

protected:
    virtual CAnnPropPage* NewPropertyPage();
    virtual HCURSOR LoadToolCursor();

    afx_msg void OnEditViewDraw();
    afx_msg void OnUpdateOnEditViewDraw(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

// One stamp per command: the press places it, the release gives up the
// grab.
class CLASSLIB_API CRubberStampMan : public CToolManager
{
    DECLARE_SERIAL(CRubberStampMan)

public:
    CRubberStampMan();

    BOOL IsPlaced() const { return m_bPlaced; }

    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);

protected:
    virtual CAnnPropPage* NewPropertyPage();
    virtual HCURSOR LoadToolCursor();

    afx_msg void OnEditViewRubberStamp();
    afx_msg void OnUpdateOnEditViewRubberStamp(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    BOOL m_bPlaced;
};

#endif // QUIRE_TOOLMANAGERS_H
