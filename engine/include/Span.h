// A stretch of content between two marks: a context listener in the active
// list of the nearest common ancestor of its two leaves.  Fonts,
// highlights, hyperlinks, metadata and selections are spans.
#pragma once

#include "ContextListener.h"
#include "Layer.h"

class CIDEGLeaf;

class CLASSLIB_API CSpan : public CContextListener
{
    DECLARE_SERIAL(CSpan)

public:
    CSpan();
    // Same layer, same mark leaves and offsets; not attached.
    explicit CSpan(const CSpan& other);
    CSpan(CMark* pStart, CMark* pEnd, CLayer& layer);
    CSpan(CIDEG* pNode1, int nOffset1, CIDEG* pNode2, int nOffset2, CLayer& layer);
    virtual ~CSpan();

    CIDEG* GetAttachNode();
    CMark* GetStart() { return &m_start; }
    CMark* GetEnd() { return &m_end; }
    BOOL IsSet() const { return m_start.IsSet(); }
    void MarkDirty();
    void Move(CMark* pStart, CMark* pEnd);
    void Move(CIDEG* pNode1, int nOffset1, CIDEG* pNode2, int nOffset2);
    const CString& GetStartPath() const { return m_strStartPath; }
    const CString& GetEndPath() const { return m_strEndPath; }

    // CContextListener
    virtual void Attach();
    virtual void Remove();
    virtual void Prioritize();
    virtual BOOL IsInside(CIDEG* pNode, int, int nStrict);
    virtual BOOL IsInside(CPoint point, UINT nPage);
    virtual CRect GetRect();
    virtual CString GetText();
    virtual void Repaint();
    virtual CIDEGINodePage* GetParentPage();
    virtual void SetParentPage(CIDEGINodePage* pPage);
    virtual UINT Restore(CQuireXMLNode* pElement, CIDEGINode* pNode);
    virtual void SaveStruct(CQuireXMLNode* pElement);
    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual BOOL PaintBefore(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL SplitAfter(UINT nAt, int nRows, CIDEG* pOld, CIDEG* pNew);

    // Cuts the span at a leaf inside it; the new span (same class,
    // attributes and layer) takes the part before it and is attached.
    virtual CSpan* Split(CIDEGLeaf* pLeaf, BOOL bBefore);

protected:
    virtual void RasterOp(CDC* pDC, COLORREF colour, DWORD dwRop);
    virtual void Underline(CDC* pDC, COLORREF colour);

    // Leaves from the start leaf to the end leaf, in document order, in
    // groups of consecutive leaves with the same parent (one line each).
    template <class F> void ForEachLine(F f);

    CMark m_start;
    CMark m_end;
    CString m_strStartPath;
    CString m_strEndPath;

private:
    // The node whose active list holds the span while it is attached (the
    // marks may have lost their leaves since); linked.
    CIDEG* m_pListedAt;
    void SetListedAt(CIDEG* pNode);

public:
    virtual void ForgetNode(CIDEG* pNode);
};
