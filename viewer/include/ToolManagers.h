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
#include <CodexDoc.h>

class CAnnPropPage;
class CAnnArrow;
class CAnnFreehand;
class CContextListener;
class CSpanSelection;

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

    // CManager: the manager's toolbar when its module holds one (taking it
    // out again is CManager's: whatever the merge brought).
    virtual void LoadToolBar(CDToolBar* pFrameBar);
    using CManager::LoadToolBar;

protected:
    // The cursors while it holds the grab, in point mode and in select
    // mode: a cursor resource of its module or a system cursor.
    CToolManager(UINT nCommand, UINT nResource, UINT nPointCursor, UINT nAreaCursor,
                 CLayer* pLayer);
    // The rest of a manager's construction, by the class it finally is:
    // under its own resources, the command registered and the page made;
    // pLayer, when given, joined.
    void Construct(CLayer* pLayer);
    // The property page, made by the class that knows its kind.
    virtual CAnnPropPage* NewPropertyPage();
    ESelectMode SelectMode();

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
    UINT m_nPointCursor;
    UINT m_nAreaCursor;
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
    CLineToolManager(UINT nCommand, UINT nResource, UINT nCursor, CLayer* pLayer);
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

    afx_msg void OnEditViewDraw();
    afx_msg void OnUpdateOnEditViewDraw(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

// Tools that place one object per command: the press places it, the
// release gives up the grab.
class CLASSLIB_API CPlacingToolManager : public CToolManager
{
    DECLARE_DYNAMIC(CPlacingToolManager)

public:
    BOOL IsPlaced() const { return m_bPlaced; }

    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);

protected:
    CPlacingToolManager(UINT nCommand, UINT nResource, UINT nCursor, CLayer* pLayer);
    // A box whose size passes the page's right or bottom edge, or whose
    // corner lies left of or above the page, is deleted: nothing placed.
    BOOL Refused(CContextListener* pBox, CPoint corner);

    BOOL m_bPlaced;   // the last press placed an object
};

class CLASSLIB_API CRubberStampMan : public CPlacingToolManager
{
    DECLARE_SERIAL(CRubberStampMan)

public:
    CRubberStampMan();

    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);

protected:
    virtual CAnnPropPage* NewPropertyPage();

    afx_msg void OnEditViewRubberStamp();
    afx_msg void OnUpdateOnEditViewRubberStamp(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CAddTextMan : public CPlacingToolManager
{
    DECLARE_SERIAL(CAddTextMan)

public:
    CAddTextMan();
    explicit CAddTextMan(CLayer* pLayer);

    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);

protected:
    virtual CAnnPropPage* NewPropertyPage();

    afx_msg void OnEditViewText();
    afx_msg void OnUpdateOnEditViewText(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CStickyNoteMan : public CPlacingToolManager
{
    DECLARE_SERIAL(CStickyNoteMan)

public:
    CStickyNoteMan();
    explicit CStickyNoteMan(CLayer* pLayer);

    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);

protected:
    virtual CAnnPropPage* NewPropertyPage();

    afx_msg void OnEditViewStickyNote();
    afx_msg void OnUpdateOnEditViewStickyNote(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

// Tools that select text or an area of the page with the mouse: a press
// sets the caret or the anchor of the area, a drag with the left button
// makes the selection.
class CLASSLIB_API CAreaToolManager : public CToolManager
{
    DECLARE_DYNAMIC(CAreaToolManager)

public:
    CPoint GetAnchor() const { return m_ptAnchor; }

protected:
    CAreaToolManager(UINT nCommand, UINT nResource, UINT nPointCursor, UINT nAreaCursor,
                     CLayer* pLayer);

    static BOOL ShiftHeld(CCodexEvent* pEvent);
    // The document's selection and caret dropped.
    void ClearSelection();
    // On the page: the point is the anchor, an empty area the selection.
    BOOL StartArea(CCodexEvent* pEvent);
    // The area from the anchor to the pointer, cut to the page, becomes the
    // selection.
    void DragArea(CCodexEvent* pEvent);
    // The caret at the start of the node hit (FALSE: none hit).
    BOOL PlaceCaret(CCodexEvent* pEvent);
    // The text from the caret to the node hit becomes the selection
    // (NULL: no caret or no node hit).
    CSpanSelection* SelectText(CCodexEvent* pEvent, BOOL bHighlightColour);
    // A press without shift drops a selection, or else places the caret or
    // starts an area by the select mode.
    BOOL PressToSelect(CCodexEvent* pEvent);
    // A drag with the left button held selects text from the caret or
    // stretches the area.
    BOOL DragToSelect(CCodexEvent* pEvent, BOOL bHighlightColour);

    CPoint m_ptAnchor;   // view pixels
};

class CLASSLIB_API CCropMan : public CAreaToolManager
{
    DECLARE_SERIAL(CCropMan)

public:
    CCropMan();
    explicit CCropMan(CLayer* pLayer);

    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);

protected:
    // A crop of the area selected, laid on the page.
    CContextListener* CropSelection();

    afx_msg void OnEditViewCrop();
    afx_msg void OnUpdateEditViewCrop(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CHighlightMan : public CAreaToolManager
{
    DECLARE_SERIAL(CHighlightMan)

public:
    CHighlightMan();
    explicit CHighlightMan(CLayer* pLayer);

    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);
    virtual BOOL OnLButtonDblClk(CCodexEvent* pEvent);

protected:
    virtual CAnnPropPage* NewPropertyPage();
    // The highlight of a text or area selection (NULL for other kinds).
    static CContextListener* HighlightOf(CContextListener* pSelection);
    // A new highlight laid on the page and recorded.
    void Lay(CContextListener* pHighlight);

    afx_msg void OnEditViewHighlight();
    afx_msg void OnUpdateEditViewHighlight(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CHyperlinkMan : public CAreaToolManager
{
    DECLARE_SERIAL(CHyperlinkMan)

public:
    CHyperlinkMan();
    explicit CHyperlinkMan(CLayer* pLayer);

    // Asks for a URL and lays a link to it over the text or area.
    void DoUrlDlg(CContextListener* pTarget);
    // The URL the user gave, as a link keeps it: as given when it parses,
    // else as a web address; FALSE when neither parses (or, not parsing,
    // it holds a space).
    static BOOL CheckURL(CString& url);

    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);

protected:
    virtual CAnnPropPage* NewPropertyPage();

    afx_msg void OnToolsAddHyperlink();
    afx_msg void OnUpdateToolsAddHyperlink(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

// The caret and the selections of text and areas, for the events that no
// grab owner and no node claimed.
class CLASSLIB_API CSelectionMan : public CAreaToolManager
{
    DECLARE_SERIAL(CSelectionMan)

public:
    CSelectionMan();

    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);
    virtual BOOL OnLButtonDblClk(CCodexEvent* pEvent);

protected:
};

#endif // QUIRE_TOOLMANAGERS_H
