// What the annotations drawn over one page share (arrows, freehand lines,
// rubber stamps, boxes): their page, joining and leaving it, the pending flag of
// their two geometries (view pixels current until the next format derives
// the document units from them), painting over the nodes they touch, and
// dragging with the mouse.
#ifndef QUIRE_PAGEANNOTATION_H
#define QUIRE_PAGEANNOTATION_H

#include <ContextListener.h>

class CIDEGINodePage;

// Drag states (the listener's event mode while the left button is held).
enum
{
    ANN_DRAG_START = 0x10,
    ANN_DRAG_END = 0x20,
    ANN_DRAG_MOVE = 0x40
};

class CLASSLIB_API CPageAnnotation : public CContextListener
{
    DECLARE_DYNAMIC(CPageAnnotation)

public:
    virtual ~CPageAnnotation();

    BOOL IsPending() const { return m_bPending; }

    // CBehavior
    virtual int GetPriority();
    virtual CIDEGINodePage* GetParentPage();
    virtual void SetParentPage(CIDEGINodePage* pPage);
    virtual void ForgetNode(CIDEG* pNode);
    // Joins the pass's listeners for the nodes it touches.
    virtual BOOL PaintBefore(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    // A press inside starts moving the whole annotation.
    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    // Without a button: over the annotation, the page's capture and the
    // hover cursor; with the left button while moving: the drag.
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);
    // Ends a drag; what was moved is stored at once.
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);
    virtual BOOL OnCaptureChanged(CCodexEvent* pEvent);

    // CContextListener
    // Joins its layer and the front of its priority group in its page's
    // active list (the document's current page when it has none yet),
    // marking the page dirty; nothing more when attached or without a
    // document.
    virtual void Attach();
    // Leaves the page's active list (repainting when it was there) and its
    // layer.
    virtual void Remove();
    virtual void Prioritize();

protected:
    CPageAnnotation();
    explicit CPageAnnotation(CLayer& layer);

    // Repaints rect (view pixels) grown by nInflate when the view shows the
    // page.
    void RepaintRect(CRect rect, int nInflate);
    // Leaves the pass's listeners after painting.
    static void EndPaint(CGraphicsContext* pContext, CContextListener* pListener);
    // The cursor over the annotation at a point.
    virtual LPCSTR HoverCursor(CPoint point);
    // One step of moving the whole annotation: by default back inside the
    // page when it went past an edge, then by the pointer's travel with the
    // pointer kept on the page.
    virtual void DragPointer(CPoint point);
    // The annotation moves by the pointer's travel since the anchor, which
    // becomes the pointer.
    void DragTo(CPoint pointer);
    // An annotation past the page's edges is moved back inside.
    void KeepOnPage();
    // A pointer kept on the page: beyond the right or bottom edge to that
    // edge, below 0 to the page's left or top.
    CPoint ClampToPage(CPoint point) const;
    // After its view pixels changed (detached meanwhile): pending, back on
    // its page, the document modified when asked.
    void Moved(BOOL bModified);
    // The last step of building from stored options: the annotation joins
    // its layer and its page, its document geometry current.
    void JoinStored();
    // The current drag state.
    int DragState() const { return m_nEventMode & (ANN_DRAG_START | ANN_DRAG_END | ANN_DRAG_MOVE); }
    CRect PageRect() const;

    CPoint m_ptAnchor;         // view pixels
    CIDEGINodePage* m_pPage;   // linked
    BOOL m_bPending;
};

#endif // QUIRE_PAGEANNOTATION_H
