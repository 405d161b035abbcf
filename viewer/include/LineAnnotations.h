// Line annotations drawn over a page: an arrow (a straight line with filled
// heads at either end, or none) and a freehand line (a polyline that
// follows the pointer).  Both keep their geometry twice, in view pixels for
// painting and hit tests and in document units (1/1440 inch) for storage;
// while the pending flag is set the view pixels are current and the next
// format derives the document points from them, otherwise every format
// derives the view pixels from the document points.
//
// Stored as BEHAVIOR elements of the page XML: the class name as text, one
// POINT (X, Y in document units) per point, then OPTIONS with WIDTH (in
// 1/96 inch), COLOR and, for the arrow, STYLE (head bits), all decimal.
#ifndef QUIRE_LINEANNOTATIONS_H
#define QUIRE_LINEANNOTATIONS_H

#include "PageAnnotation.h"

#include <vector>

class CQuireXMLNode;

// Head bits of an arrow's style.
enum
{
    ARROW_HEAD_END = 0x01,
    ARROW_HEAD_START = 0x02
};

class CLASSLIB_API CAnnArrow : public CPageAnnotation
{
    DECLARE_SERIAL(CAnnArrow)

public:
    CAnnArrow();
    // Start and end in view pixels, in a layer; pending.
    CAnnArrow(POINT start, POINT end, CLayer& layer);

    // Width, style and colour from the profile ("Annotation-Line"), pen
    // width and head size for the view's last zoom; no points, no page.
    void Setup();
    // Heads, shaft ends and the three regions from the view-pixel points.
    void UpdateRgn();
    // A new view-pixel point: the arrow leaves its page and comes back
    // pending; the document is modified.
    void SetStartPoint(POINT point);
    void SetEndPoint(POINT point);

    CPoint GetStartPoint() const { return m_ptStart; }
    CPoint GetEndPoint() const { return m_ptEnd; }
    CPoint GetDocStart() const { return m_ptDocStart; }
    CPoint GetDocEnd() const { return m_ptDocEnd; }
    CPoint GetShaftStart() const { return m_ptShaftStart; }
    CPoint GetShaftEnd() const { return m_ptShaftEnd; }
    // The head triangles (tip first).
    const POINT* GetStartHead() const { return m_startHead; }
    const POINT* GetEndHead() const { return m_endHead; }
    int GetPenWidth() const { return m_nPenWidth; }
    int GetHeadSize() const { return m_nHeadSize; }
    int GetWidth() const { return m_nWidth; }
    UINT GetStyle() const { return m_wStyle; }
    COLORREF GetColor() const { return m_color; }

    // CBehavior
    virtual UINT Restore(CQuireXMLNode* pElement, CIDEGINode* pParent);
    using CBehavior::Restore;
    virtual void Save(CQuireXMLNode* pParent);
    using CBehavior::Save;
    virtual void SaveStruct(CQuireXMLNode* pElement);
    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual BOOL FormatBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual void Offset(POINT& distance);
    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);

    // CContextListener
    virtual void Repaint();
    virtual CRect GetRect();
    virtual BOOL IsInside(CPoint point, UINT nPage);
    virtual BOOL IsInside(CIDEG* pNode, int, int nCorners);
    virtual void OnProperties();

protected:
    virtual LPCSTR HoverCursor(CPoint point);

public:
    // A segment cut to a rectangle: each end moved along the segment until
    // it lies inside.  FALSE (both ends on the end point) when no part of
    // the segment lies inside.
    static BOOL CutToRect(CPoint& start, CPoint& end, const CRect& rect);

protected:
    void RecomputeSizes(int nZoom, int nResolution);

    CPoint m_ptDocStart;
    CPoint m_ptStart;
    CPoint m_ptShaftStart;
    CPoint m_ptDocEnd;
    CPoint m_ptEnd;
    CPoint m_ptShaftEnd;
    int m_nPenWidth;
    int m_nWidth;        // 1/96 inch
    WORD m_wStyle;
    COLORREF m_color;
    int m_nHeadSize;
    CRgn m_rgnStartHead;
    CRgn m_rgnEndHead;
    CRgn m_rgnHit;
    POINT m_startHead[3];
    POINT m_endHead[3];
};

class CLASSLIB_API CAnnFreehand : public CPageAnnotation
{
    DECLARE_SERIAL(CAnnFreehand)

public:
    CAnnFreehand();
    // A copy of count view-pixel points, in a layer; pending.
    CAnnFreehand(POINT* pPoints, int nCount, CLayer& layer);

    // Width and colour from the profile ("Annotation-Freehand"), pen width
    // for the view's last zoom; no points, no page.
    void Setup();
    // One more view-pixel point: the line leaves its page and comes back
    // pending (the document is not marked modified here).
    void AddPoint(POINT& point);

    int GetCount() const { return (int)m_points.size(); }
    const std::vector<POINT>& GetPoints() const { return m_points; }
    const std::vector<POINT>& GetDocPoints() const { return m_docPoints; }
    int GetPenWidth() const { return m_nPenWidth; }
    int GetWidth() const { return m_nWidth; }
    COLORREF GetColor() const { return m_color; }

    // CBehavior
    virtual UINT Restore(CQuireXMLNode* pElement, CIDEGINode* pParent);
    using CBehavior::Restore;
    virtual void Save(CQuireXMLNode* pParent);
    using CBehavior::Save;
    virtual void SaveStruct(CQuireXMLNode* pElement);
    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual BOOL FormatBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual void Offset(POINT& distance);

    // CContextListener
    virtual void Repaint();
    virtual CRect GetRect();
    virtual BOOL IsInside(CPoint point, UINT nPage);
    virtual BOOL IsInside(CIDEG* pNode, int, int nCorners);
    virtual void OnProperties();

    // Most points a stored line may hold.
    enum { MaxPoints = 1000000 };

protected:
    std::vector<POINT> m_points;      // view pixels
    std::vector<POINT> m_docPoints;   // document units, as many
    int m_nPenWidth;
    int m_nWidth;        // 1/96 inch
    COLORREF m_color;
    BOOL m_bCropHidden;        // a point lies outside the crop in force
    BOOL m_bOutsideCrop;       // decided by the commit's first hook
};

#endif // QUIRE_LINEANNOTATIONS_H
