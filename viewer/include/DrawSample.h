// Previews of the annotation property pages: how an arrow, a freehand line,
// a highlight or a hyperlink will look with the colour, style and width
// chosen, and a text sample in a chosen font.  The creatable classes are
// declared serial so that they join the module's class list: their texts
// then come from the module's resource library whatever the host's current
// resources are.
#ifndef QUIRE_DRAWSAMPLE_H
#define QUIRE_DRAWSAMPLE_H

#include <afxwin.h>
#include "ClassLibExport.h"

// A white window that draws one preview.  The caller invalidates it after
// changing what it shows.
class CLASSLIB_API CDrawSample : public CWnd
{
    DECLARE_SERIAL(CDrawSample)
public:
    CDrawSample();
    virtual ~CDrawSample();

    void SetColor(COLORREF color) { m_color = color; }
    void SetStyle(UINT nStyle) { m_nStyle = nStyle; }
    void SetWidth(UINT nWidth) { m_nWidth = nWidth; }

    // Draws the preview in rect; the context comes back as it was.
    virtual void Draw(CDC* pDC, CRect rect);

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    COLORREF m_color;   // white at start
    UINT m_nStyle;      // arrows: 0x01 head at the end (right), 0x02 at the start (left)
    UINT m_nWidth;      // pen width in pixels
};

// A line across the middle with the heads of the style.
class CLASSLIB_API CArrowSample : public CDrawSample
{
    DECLARE_SERIAL(CArrowSample)
public:
    virtual void Draw(CDC* pDC, CRect rect);
};

// A fixed wavy stroke of 85 points within 67 by 35 pixels, centred.
class CLASSLIB_API CFreehandSample : public CDrawSample
{
    DECLARE_SERIAL(CFreehandSample)
public:
    enum { nPoints = 85, cxStroke = 67, cyStroke = 35 };
    static const POINT* GetStroke();   // nPoints points
    virtual void Draw(CDC* pDC, CRect rect);
};

// A text on a field of the colour.
class CLASSLIB_API CHighlightSample : public CDrawSample
{
    DECLARE_SERIAL(CHighlightSample)
public:
    virtual void Draw(CDC* pDC, CRect rect);
};

// A text in the colour, underlined.
class CLASSLIB_API CHyperlinkSample : public CDrawSample
{
    DECLARE_SERIAL(CHyperlinkSample)
public:
    virtual void Draw(CDC* pDC, CRect rect);
};

// A static control that shows its own text in a font and colours.
class CLASSLIB_API CFontSample : public CStatic
{
    DECLARE_DYNAMIC(CFontSample)
public:
    CFontSample();
    virtual ~CFontSample();

    void SetTextColor(COLORREF color) { m_crText = color; }
    void SetBkColor(COLORREF color) { m_crBk = color; }
    void SetTextFont(CFont* pFont) { m_pFont = pFont; }   // not owned; NULL: no text

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    COLORREF m_crText;   // the window-text colour at start
    COLORREF m_crBk;     // the window colour at start
    CFont* m_pFont;
};

#endif // QUIRE_DRAWSAMPLE_H
