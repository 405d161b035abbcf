/*
 * Paints small preview controls for annotation settings and for a font. The base OnPaint clears
 * the client area to white and passes its DC to the virtual Draw, where a derived kind draws from
 * the colour, width and style it finds set, so a change shows only at the next repaint. A pen or
 * brush that cannot be made throws, and OnPaint catches it. CFontSample stands apart, with its own
 * OnPaint and a font that it borrows.
 */
#include "DrawSample.h"
#include "ClassLib.h"
#include "AnnotationControlsRes.h"

#include <algorithm>

namespace {

// Saves the context's state for the life of the scope.
class SavedDC
{
public:
    // The number from SaveDC names this level, so leaving the scope, even by an exception, brings
    // back the colours, clipping and selected objects of that moment.
    explicit SavedDC(CDC* pDC) : m_pDC(pDC), m_nSaved(pDC->SaveDC()) {}
    ~SavedDC() { m_pDC->RestoreDC(m_nSaved); }

private:
    CDC* m_pDC;
    int m_nSaved;
};

// A string of the class's own resources.
CString SampleText(CRuntimeClass* pClass, UINT nID)
{
    // Has to stay in scope until LoadString returns, as the string is looked up in the class's
    // module.
    CCodexResourceSwitch resources(pClass);
    CString text;
    text.LoadString(nID);
    return text;
}

// The rectangle of a single line of text centred in rect.
CRect CentredText(CDC* pDC, const CString& text, const CRect& rect)
{
    // Measures with the font now selected, so the text must be drawn with that same font. A text
    // 40 wide in a rectangle 100 wide starts 30 from the left; one wider than the rectangle starts
    // left of it.
    CSize size = pDC->GetTextExtent(text);
    CPoint topLeft(rect.left + (rect.Width() - size.cx) / 2, rect.top + (rect.Height() - size.cy) / 2);
    return CRect(topLeft, size);
}

// The size comes from the class: a surplus point does not compile, while a missing one would
// become {0, 0} and draw a stray line back to the origin.
const POINT s_stroke[CFreehandSample::nPoints] = {
    {0, 17}, {1, 16}, {2, 14}, {2, 13}, {3, 11}, {4, 10}, {5, 9}, {6, 8}, {6, 7}, {7, 7},
    {8, 7}, {9, 8}, {9, 9}, {10, 10}, {11, 12}, {12, 13}, {13, 15}, {13, 17}, {14, 20},
    {15, 22}, {16, 24}, {16, 26}, {17, 27}, {18, 28}, {19, 29}, {20, 30}, {20, 30}, {21, 29},
    {22, 28}, {23, 27}, {24, 25}, {24, 23}, {25, 21}, {26, 19}, {27, 16}, {28, 13}, {28, 11},
    {29, 9}, {30, 7}, {31, 5}, {31, 4}, {32, 3}, {33, 3}, {34, 3}, {35, 4}, {35, 5}, {36, 7},
    {37, 9}, {38, 11}, {38, 13}, {39, 16}, {40, 19}, {41, 21}, {42, 23}, {42, 25}, {43, 27},
    {44, 28}, {45, 29}, {46, 30}, {46, 30}, {47, 29}, {48, 28}, {49, 27}, {50, 26}, {50, 24},
    {51, 22}, {52, 20}, {53, 17}, {53, 15}, {54, 13}, {55, 12}, {56, 10}, {57, 9}, {57, 8},
    {58, 7}, {59, 7}, {60, 7}, {60, 8}, {61, 9}, {62, 10}, {63, 11}, {64, 13}, {64, 14},
    {65, 16}, {66, 17}};

} // namespace

// ---------------------------------------------------------------------------
// CDrawSample

IMPLEMENT_SERIAL(CDrawSample, CWnd, 1)

BEGIN_MESSAGE_MAP(CDrawSample, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CDrawSample::CDrawSample() : m_color(RGB(255, 255, 255)), m_nStyle(0), m_nWidth(0) {}

CDrawSample::~CDrawSample() {}

void CDrawSample::Draw(CDC*, CRect) {}

void CDrawSample::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillRect(&client, CBrush::FromHandle((HBRUSH)::GetStockObject(WHITE_BRUSH)));
    try
    {
        Draw(&dc, client);
    }
    catch (CResourceException* e)
    {
        e->Delete();   // a pen or brush that could not be made: the preview stays white
    }
}

// ---------------------------------------------------------------------------
// The kinds

IMPLEMENT_SERIAL(CArrowSample, CDrawSample, 1)

void CArrowSample::Draw(CDC* pDC, CRect rect)
{
    SavedDC saved(pDC);
    rect.DeflateRect(3, 3);
    // Length of a head and half its height, growing with the line. Width 2 gives 5: in a deflated
    // rectangle from 3 to 57 the shaft runs from 8 to 52 and the right head from its base at 52 to
    // its tip at 57.
    int a = (int)m_nWidth + 3;
    int mid = (rect.top + rect.bottom) / 2;
    CPen pen;
    if (!pen.CreatePen(PS_INSIDEFRAME, (int)m_nWidth, m_color))
        AfxThrowResourceException();
    pDC->SelectObject(&pen);
    pDC->MoveTo(rect.left + a, mid);
    pDC->LineTo(rect.right - a, mid);
    CBrush brush;
    if (!brush.CreateSolidBrush(m_color))
        AfxThrowResourceException();
    pDC->SelectStockObject(NULL_PEN);
    pDC->SelectObject(&brush);
    // Bit 1 puts a head at the right end and bit 2 at the left; 3 gives both and 0 a bare line.
    if (m_nStyle & 0x01)
    {
        POINT head[3] = {{rect.right, mid}, {rect.right - a, mid - a}, {rect.right - a, mid + a}};
        pDC->Polygon(head, 3);
    }
    if (m_nStyle & 0x02)
    {
        POINT head[3] = {{rect.left, mid}, {rect.left + a, mid - a}, {rect.left + a, mid + a}};
        pDC->Polygon(head, 3);
    }
}

IMPLEMENT_SERIAL(CFreehandSample, CDrawSample, 1)

const POINT* CFreehandSample::GetStroke()
{
    return s_stroke;
}

void CFreehandSample::Draw(CDC* pDC, CRect rect)
{
    SavedDC saved(pDC);
    CPen pen;
    if (!pen.CreatePen(PS_INSIDEFRAME, (int)m_nWidth, m_color))
        AfxThrowResourceException();
    pDC->SelectObject(&pen);
    pDC->IntersectClipRect(&rect);   // segments leaving the rectangle end at its edge
    // Centres a field 68 wide: a rectangle 100 wide starts it 16 in. A smaller rectangle keeps it
    // at the left or top edge, so the excess is cut off at the right or bottom.
    CPoint origin(rect.left + std::max(0, (int)(rect.Width() - 68) / 2),
                  rect.top + std::max(0, (int)(rect.Height() - cyStroke) / 2));
    for (int i = 0; i < nPoints; i++)
    {
        CPoint p = origin + CPoint(s_stroke[i]);
        // A point outside only moves the pen, so a segment is drawn when its end point lies
        // inside; one that comes in from outside is cut by the clip region.
        if (i == 0 || !rect.PtInRect(p))
            pDC->MoveTo(p);
        else
            pDC->LineTo(p);
    }
}

IMPLEMENT_SERIAL(CHighlightSample, CDrawSample, 1)

void CHighlightSample::Draw(CDC* pDC, CRect rect)
{
    SavedDC saved(pDC);
    CString text = SampleText(RUNTIME_CLASS(CHighlightSample), IDS_HIGHLIGHT_SAMPLE);
    CRect field = CentredText(pDC, text, rect);
    field.InflateRect(3, 3);
    // The field goes down before the text, which it would otherwise cover.
    pDC->FillSolidRect(&field, m_color);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(0, 0, 0));
    pDC->DrawText(text, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

IMPLEMENT_SERIAL(CHyperlinkSample, CDrawSample, 1)

void CHyperlinkSample::Draw(CDC* pDC, CRect rect)
{
    SavedDC saved(pDC);
    CString text = SampleText(RUNTIME_CLASS(CHyperlinkSample), IDS_HYPERLINK_SAMPLE);
    CRect line = CentredText(pDC, text, rect);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_color);
    pDC->DrawText(text, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    // A rule one pixel high, directly under the measured text and exactly as wide.
    pDC->FillSolidRect(line.left, line.bottom, line.Width(), 1, m_color);
}

// ---------------------------------------------------------------------------
// CFontSample

IMPLEMENT_DYNAMIC(CFontSample, CStatic)

BEGIN_MESSAGE_MAP(CFontSample, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CFontSample::CFontSample()
    : m_crText(::GetSysColor(COLOR_WINDOWTEXT)), m_crBk(::GetSysColor(COLOR_WINDOW)), m_pFont(NULL)
{
}

CFontSample::~CFontSample() {}

void CFontSample::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_crBk);
    // The font is borrowed: the destructor does not delete it, so its owner must keep it alive
    // while it is set here. Without a usable font just the background shows.
    if (m_pFont == NULL || m_pFont->GetSafeHandle() == NULL)
        return;
    SavedDC saved(&dc);
    CString text;
    GetWindowText(text);
    dc.SelectObject(m_pFont);
    dc.SetTextColor(m_crText);
    dc.SetBkMode(TRANSPARENT);
    client.DeflateRect(1, 1);
    dc.DrawText(text, &client, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}
