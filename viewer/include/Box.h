// Rectangular annotations and selections over one page: the plain box, the
// crop (cuts the page to its rectangle), the highlight (tints it), the
// hyperlink (opens a web or mail link when clicked) and the area selection.
// A box keeps its rectangle in view pixels, for hit tests and painting,
// and in document units (1/1440 inch), for storage; while the pending flag
// is set the view pixels are current and the next format derives the
// document rectangle from them.
//
// Stored as a BEHAVIOR element of the page XML: the class name as text, a
// RECT child (X, Y, WIDTH, HEIGHT in document units), then OPTIONS: the
// highlight writes BKCOLOR, the hyperlink URL and FGCOLOR; the selection
// writes and reads nothing, and a crop never outlives the next commit.
#ifndef QUIRE_BOX_H
#define QUIRE_BOX_H

#include "PageAnnotation.h"

class CQuireXMLNode;

class CLASSLIB_API CBox : public CPageAnnotation
{
    DECLARE_SERIAL(CBox)

public:
    CBox();
    // Joins the other's layer with its view rectangle and page; pending.
    explicit CBox(CBox* pOther);
    // A view-pixel rectangle in a layer, no page yet; pending.
    CBox(RECT rect, CLayer& layer);

    CRect GetDocRect() const { return m_rectDocument; }
    // Takes a view-pixel rectangle: pending, the page marked dirty.
    void Move(RECT* pRect);

    // CBehavior
    virtual UINT Restore(CQuireXMLNode* pElement, CIDEGINode* pParent);
    using CBehavior::Restore;
    virtual void SaveStruct(CQuireXMLNode* pElement);
    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual BOOL FormatBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual int GetPriority();
    virtual void Offset(POINT& distance);
    // A plain box is no drag target: the listener's own handling.
    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);
    virtual BOOL OnCaptureChanged(CCodexEvent* pEvent);

    // CContextListener
    virtual void Repaint();
    virtual CRect GetRect();
    // The words of the text leaves wholly inside, a space between words of
    // one line and a line feed between lines.
    virtual CString GetText();
    virtual BOOL IsInside(CPoint point, UINT nPage);
    // Corners 0: the node's box meets the rectangle; otherwise it lies
    // wholly inside.
    virtual BOOL IsInside(CIDEG* pNode, int, int nCorners);

protected:
    CBox(RECT rect, CLayer* pLayer);

    CRect m_rectDevice;     // view pixels
    CRect m_rectDocument;   // document units, untransformed page space
    // Set by the commit's before-hook: the box lay wholly outside the crop
    // and goes in the after-hook (by then its rectangle is in the cropped
    // page's space, no longer comparable with the crop rectangle).
    BOOL m_bOutsideCrop;
};

class CLASSLIB_API CBoxCrop : public CBox
{
    DECLARE_SERIAL(CBoxCrop)

public:
    CBoxCrop();
    explicit CBoxCrop(CBox* pOther);
    CBoxCrop(RECT rect, CLayer& layer);

    virtual void Attach();
    virtual void Remove();
    virtual BOOL FormatBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL FormatAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual int GetPriority();

protected:
    // Makes the context cut to the crop area and shift it to the page's
    // corner, keeping what it replaces.
    void ApplyCrop(CIDEG* pNode, CGraphicsContext* pContext);
    void RestoreCrop(CGraphicsContext* pContext);

    CRect m_rectSavedCrop;
    CPoint m_ptSavedOrigin;
    CPoint m_ptSavedShift;
    BOOL m_bSavedCrop;
};

class CLASSLIB_API CBoxHighlight : public CBox
{
    DECLARE_SERIAL(CBoxHighlight)

public:
    CBoxHighlight();
    explicit CBoxHighlight(CBox* pOther);
    CBoxHighlight(RECT rect, CLayer* pLayer);

    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }

    virtual void Save(CQuireXMLNode* pParent);
    using CBehavior::Save;
    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual BOOL PaintBefore(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual int GetPriority();
    virtual void OnProperties();

protected:
    COLORREF m_color;
};

class CLASSLIB_API CBoxHyperlink : public CBox
{
    DECLARE_SERIAL(CBoxHyperlink)

public:
    CBoxHyperlink();
    CBoxHyperlink(CBox* pOther, CString url);
    CBoxHyperlink(RECT rect, CLayer* pLayer, CString url);

    // Each of red, green and blue below 0x80 raised by 0x80.
    static COLORREF PressedColor(COLORREF color);

    const CString& GetURL() const { return m_strURL; }
    COLORREF GetColor() const { return m_color; }
    COLORREF GetPressedColor() const { return m_crPressed; }
    BOOL GetFrame() const { return m_bFrame; }
    BOOL IsPressed() const { return m_bPressed; }

    // Frame flag and link colour from the profile, the pressed colour.
    void Setup();

    virtual void Save(CQuireXMLNode* pParent);
    using CBehavior::Save;
    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);
    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);
    virtual BOOL OnLButtonDblClk(CCodexEvent* pEvent);
    virtual BOOL OnCaptureChanged(CCodexEvent* pEvent);
    virtual int GetPriority();
    virtual void OnProperties();

protected:
    void InvalidateInView();

    CString m_strURL;
    COLORREF m_color;
    COLORREF m_crPressed;
    BOOL m_bFrame;
    BOOL m_bPressed;
};

class CLASSLIB_API CBoxSelection : public CBox
{
    DECLARE_SERIAL(CBoxSelection)

public:
    CBoxSelection();
    explicit CBoxSelection(CBox* pOther);
    CBoxSelection(RECT rect, CLayer* pLayer);

    virtual UINT Restore(CQuireXMLNode* pElement, CIDEGINode* pParent);
    using CBehavior::Restore;
    virtual void Save(CQuireXMLNode* pParent);
    using CBehavior::Save;
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    // Always shown: hiding the annotations keeps the selection.
    virtual void Show(BOOL bShow);
    virtual int GetPriority();
};

#endif // QUIRE_BOX_H
