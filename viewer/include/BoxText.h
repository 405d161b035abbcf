// Box annotations that carry text typed in place: the text box, whose text
// is drawn straight onto the page, and the sticky note, a coloured note
// with a ruled header band.  Typing goes into a rich-edit child of the
// view, made when editing starts and destroyed when it ends (its text is
// taken then, the document marked modified when it changed); in between
// the annotation paints its text itself.  The font's height follows the
// zoom; the point size is kept unzoomed.
//
// Stored like every box (RECT), with OPTIONS FACENAME, STYLENAME,
// UNDERLINE, STRIKEOUT, BKCOLOR (sticky note only), FGCOLOR, POINTSIZE and
// TEXT.
#ifndef QUIRE_BOXTEXT_H
#define QUIRE_BOXTEXT_H

#include "Box.h"

class CRichEditCtrl;

// Drag states of the two kinds (the listener's event mode).
enum
{
    BOXTEXT_LEFT = 0x01,
    BOXTEXT_RIGHT = 0x02,
    BOXTEXT_TOP = 0x04,
    BOXTEXT_BOTTOM = 0x08,
    BOXTEXT_MOVE = 0x40,
    BOXTEXT_EDITING = 0x80   // the text box holds the capture while typing
};

// What the two kinds share: text, font, text colour, the edit control.
class CLASSLIB_API CBoxTextBase : public CBox
{
    DECLARE_DYNAMIC(CBoxTextBase)

public:
    virtual ~CBoxTextBase();

    // Point sizes a profile or a stored annotation may give.
    enum { MinPointSize = 1, MaxPointSize = 1000 };
    // Neither kind becomes narrower or lower than this (view pixels).
    enum { MinExtent = 10 };

    const CString& GetBoxText() const { return m_strText; }
    void SetBoxText(const char* text) { m_strText = text; }
    COLORREF GetTextColor() const { return m_crText; }
    const LOGFONT& GetLogFont() const { return m_logFont; }
    int GetPointSize() const { return m_nPointSize; }
    BOOL IsEditing() const { return m_bEditing; }
    CSize GetZoomFactor() const { return m_zoom; }
    // The control while editing, else NULL.
    CRichEditCtrl* GetEditCtrl() const { return m_pEdit; }

    // Stores the colour; with a control, makes it the control's default
    // character colour and answers the control's previous one, else the
    // previous stored one.
    COLORREF SetTextColor(COLORREF color);
    // A font description at zoom 100 measured on pDC: its point size, shown
    // at the current zoom.
    void SetLogFont(CDC* pDC, LOGFONT* pLogFont);

    // The control over the text area, made when missing (needs a document
    // and a view).
    void ShowEditCtrl();
    // The control's text taken (the document modified when it changed),
    // the control destroyed.
    void HideEditCtrl();
    void UpdateEditRect();

    // CBehavior
    virtual void Save(CQuireXMLNode* pParent);
    using CBehavior::Save;
    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual BOOL FormatBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL FormatAfter(CIDEG* pNode, CGraphicsContext* pContext);
    // Typing ends: drag state and editing cleared, the control's text
    // taken, the view focused.
    virtual BOOL OnCaptureChanged(CCodexEvent* pEvent);

    // CContextListener
    virtual void Show(BOOL bShow);
    virtual void Repaint();

protected:
    CBoxTextBase();
    CBoxTextBase(CPoint& point, CLayer* pLayer);

    // The profile section of the kind's defaults.
    virtual const char* Section() const = 0;
    // The text area in the device rectangle (what the control covers).
    virtual CRect TextRect() const = 0;
    // The kind's own part of the stored options (after STRIKEOUT).
    virtual void SaveColours();
    // The kind's own options read back.
    virtual void TakeColours();
    // What a new control gets besides text, font and text colour.
    virtual void PrepareEditCtrl();
    // The drag-state bits that showing the control adds.
    virtual int EditCaptureMode() const;

    // Colours, font and size from the profile; the zoom of the view.
    void Setup();
    // The font from the description with the height for a point size.
    void MakeFont(const CString& face, const CString& style, int nPoints,
                  BYTE nStrikeOut, BYTE nUnderline);
    void RecreateFont();
    // The text drawn with word breaks into a rectangle.
    void DrawBoxText(CDC* pDC, const CRect& rect);
    // The text typed so far taken (the document modified when it changed).
    void TakeEditText();
    void DestroyEditCtrl();
    // A new rectangle shifted back into the page, taken and shown.
    void ApplyDrag(CRect rect);
    // The page's bounding box (view pixels).
    CRect PageBox() const;
    BOOL OnCurrentPage() const;
    BOOL Inside(CCodexEvent* pEvent);

    CRichEditCtrl* m_pEdit;   // owned; NULL when not editing
    CString m_strText;
    CPoint m_ptDrag;
    COLORREF m_crText;
    LOGFONT m_logFont;        // height at the zoom
    CFont m_font;
    int m_nPointSize;         // unzoomed
    BOOL m_bEditing;
    CSize m_zoom;
};

class CLASSLIB_API CBoxAddText : public CBoxTextBase
{
    DECLARE_SERIAL(CBoxAddText)

public:
    CBoxAddText();
    explicit CBoxAddText(CPoint& point);
    // Placed with its top-left corner at a view-pixel point.
    CBoxAddText(CPoint& point, CLayer* pLayer);

    // CBehavior
    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);
    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);
    virtual BOOL OnLButtonDblClk(CCodexEvent* pEvent);
    virtual BOOL OnRButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnKeyDown(CCodexEvent* pEvent);
    virtual int GetPriority();

    // CContextListener
    // Opens the control at once while editing (a new box is typed into).
    virtual void Attach();
    virtual void Remove();
    virtual void OnProperties();

    void SetLogFont(CDC* pDC, LOGFONT* pLogFont);

protected:
    void SetupAt(CPoint point);
    virtual const char* Section() const;
    virtual CRect TextRect() const;
    virtual int EditCaptureMode() const;
    // The drag bits and cursor of an edge point while editing.
    int EdgeAt(CPoint point) const;
    static LPCSTR EdgeCursor(int nEdges);
    // Ends typing as a lost capture does.
    void EndEditing();
};

class CLASSLIB_API CBoxSticky : public CBoxTextBase
{
    DECLARE_SERIAL(CBoxSticky)

public:
    CBoxSticky();
    explicit CBoxSticky(CPoint& point);
    CBoxSticky(CPoint& point, CLayer* pLayer);

    COLORREF GetBkColor() const { return m_crBk; }
    int GetHeaderHeight() const { return m_nHeader; }
    // Stores the colour; with a control, gives it to the control and
    // answers the control's answer, else the previous colour.
    COLORREF SetBkColor(COLORREF color);

    // CBehavior
    virtual BOOL FormatBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);
    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);
    virtual int GetPriority();

    // CContextListener
    virtual void Remove();
    virtual void OnProperties();

protected:
    void SetupAt(CPoint point);
    virtual const char* Section() const;
    virtual CRect TextRect() const;
    virtual void SaveColours();
    virtual void TakeColours();
    virtual void PrepareEditCtrl();
    // The drag state a press at a point starts (0: none).
    int DragAt(CPoint point) const;
    LPCSTR HoverCursorAt(CPoint point) const;

    COLORREF m_crBk;
    int m_nHeader;   // view pixels
};

#endif // QUIRE_BOXTEXT_H
