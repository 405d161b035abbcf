// The rubber-stamp annotation: one line of text laid over a page like an
// ink stamp, in a chosen font and colour, turned by an angle (45 degrees by
// default) about the top-left corner of its text cell.  Its origin is kept
// in view pixels and in document units with a pending flag, as the other
// annotations do; its font height follows the zoom and its escapement the
// angle plus the page's rotation.
//
// Stored as a BEHAVIOR element of the page XML: the class name as text, one
// POINT (the document origin), then OPTIONS holding exactly FACENAME,
// STYLENAME, UNDERLINE, STRIKEOUT, ESCAPEMENT (tenths of a degree), TEXT,
// COLOR, CHARSET and POINTSIZE.
#ifndef QUIRE_RUBBERSTAMP_H
#define QUIRE_RUBBERSTAMP_H

#include "PageAnnotation.h"

class CQuireXMLNode;

class CLASSLIB_API CAnnRubberStamp : public CPageAnnotation
{
    DECLARE_SERIAL(CAnnRubberStamp)

public:
    CAnnRubberStamp();
    // At a view-pixel origin, in a layer; pending.
    CAnnRubberStamp(CPoint& origin, CLayer& layer);

    // Text, colour and font from the profile ("Annotation-RubberStamp"), the
    // font height for the view's zoom; origin 0, no page, pending.
    void Setup();
    // The turned cell that the text covers, from the font and the origin.
    void UpdateRgn();
    // A font description at zoom 100 measured on pDC: the stamp takes its
    // point size and angle, and shows it at the view's zoom.
    void SetLogFont(CDC* pDC, LOGFONT* pLogFont);

    CPoint GetOrigin() const { return m_ptOrigin; }
    CPoint GetDocOrigin() const { return m_ptDocOrigin; }
    const LOGFONT& GetLogFont() const { return m_logFont; }
    int GetPointSize() const { return m_nPointSize; }
    int GetAngle() const { return m_nAngle; }
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }
    const CString& GetStampText() const { return m_strText; }
    void SetStampText(const char* text) { m_strText = text; }
    // The corners of the turned cell, in view pixels.
    const POINT* GetCell() const { return m_cell; }

    // CBehavior
    virtual UINT Restore(CQuireXMLNode* pElement, CIDEGINode* pParent);
    using CBehavior::Restore;
    virtual void Save(CQuireXMLNode* pParent);
    using CBehavior::Save;
    virtual void SaveStruct(CQuireXMLNode* pElement);
    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual BOOL FormatBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual void Offset(POINT& distance);

    // CContextListener
    virtual void Repaint();
    virtual CRect GetRect();
    virtual void Attach();
    virtual BOOL IsInside(CPoint point, UINT nPage);
    virtual BOOL IsInside(CIDEG* pNode, int, int nCorners);
    virtual void OnProperties();

    // Point sizes a profile or a stored stamp may give.
    enum { MinPointSize = 1, MaxPointSize = 1000 };

protected:
    virtual void DragPointer(CPoint point);
    // The font made anew from the description.
    void RecreateFont();
    void FillFont(const CString& face, const CString& style, int nCharSet, int nPoints);

    CPoint m_ptOrigin;      // view pixels: where the text is drawn
    CPoint m_ptDocOrigin;   // document units
    LOGFONT m_logFont;      // height at the zoom, escapement at the angle
    int m_nPointSize;
    int m_nAngle;           // tenths of a degree, counter-clockwise
    COLORREF m_color;
    CString m_strText;
    CFont m_font;
    CRgn m_rgn;
    POINT m_cell[4];
};

#endif // QUIRE_RUBBERSTAMP_H
