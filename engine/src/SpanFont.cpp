// Font spans: loading the font, fitting its size to the word boxes, the
// SPANFONT element.
#include "Engine.h"
#include "ClassLib.h"
#include "ContentShared.h"
#include "PhaseWalk.h"
#include "SpanFont.h"

#include <QuireXML.h>

#include <math.h>
#include <stdlib.h>

// Gives a span of words a font and finds the point size at which the text fills the word boxes.
// LoadFont builds a starting font from a description and the attributes. FormatAfter then settles
// the size for the current zoom, taking it from m_sizes or having ScaleFont search for it, and
// builds the font that Appearance selects for each covered leaf. The span owns m_pFont, and
// MakeFont replaces it whenever m_logFont has changed.
IMPLEMENT_SERIAL(CSpanFont, CSpan, 1)

namespace
{
int ScreenDpiY()
{
    int nDpi = CEventListener::GetScreenResolution().cy;
    return nDpi > 0 ? nDpi : 96;
}


}

void CSpanFont::Init()
{
    // Sets m_pFont to NULL without deleting it, so this belongs in constructors alone. The hash
    // table must be sized while the map is still empty.
    memset(&m_logFont, 0, sizeof(m_logFont));
    m_logFont.lfWeight = FW_NORMAL;
    m_logFont.lfQuality = ANTIALIASED_QUALITY;
    m_logFont.lfOutPrecision = OUT_OUTLINE_PRECIS;
    m_sizes.InitHashTable(17);
    m_pFont = NULL;
    m_nSize = 0;
    m_nEscapement = 0;
}

CSpanFont::CSpanFont()
{
    Init();
}

CSpanFont::CSpanFont(CLayer& layer)
{
    Init();
    m_pLayer = &layer;
    layer.AddBehavior(this);
}

CSpanFont::CSpanFont(LOGFONT* pLogFont, CLayer& layer)
{
    Init();
    m_pLayer = &layer;
    layer.AddBehavior(this);
    LoadFont(pLogFont);
}

CSpanFont::CSpanFont(CSpanFont* pOther)
    : CSpan(*pOther)
{
    Init();
    // The attributes must be in place before LoadFont, which reads them; a SIZE or ESCAPEMENT
    // there overrides the members copied below.
    m_attributes.Copy(*pOther->GetAttrs());
    m_nSize = pOther->m_nSize;
    m_nEscapement = pOther->m_nEscapement;
    LOGFONT description = pOther->m_logFont;
    LoadFont(&description);
}

CSpanFont::~CSpanFont()
{
    delete m_pFont;
    m_pFont = NULL;
}

// On failure m_pFont stays NULL, and Appearance then leaves the font of the device context alone.
void CSpanFont::MakeFont()
{
    delete m_pFont;
    m_pFont = new CFont();
    if (!m_pFont->CreateFontIndirect(&m_logFont))
    {
        delete m_pFont;
        m_pFont = NULL;
    }
}

// Attributes win over the description passed in, and its height is always replaced by one worked
// out from m_nSize. NULL keeps the present description.
void CSpanFont::LoadFont(LOGFONT* pLogFont)
{
    if (pLogFont != NULL)
        m_logFont = *pLogFont;
    m_logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    int nSize = 0;
    if (GetAttr("SIZE", nSize))
    {
        // Some writers store the size as a character height (negative);
        // either way it is only where the fitting starts.
        nSize = abs(nSize);
        m_nSize = nSize < 1 ? 1 : (nSize > MaxPoints ? MaxPoints : nSize);
    }
    // A negative height asks GDI for the character height without internal leading: 12 points at
    // 96 dpi give -16.
    m_logFont.lfHeight = -MulDiv(m_nSize, ScreenDpiY(), 72);
    int nEscapement = 0;
    if (GetAttr("ESCAPEMENT", nEscapement))
    {
        m_nEscapement = nEscapement;
        m_logFont.lfEscapement = nEscapement;
    }
    CString value;
    // For these three the presence of the attribute counts, not its value.
    if (GetAttr("BOLD", value))
        m_logFont.lfWeight = FW_BOLD;
    if (GetAttr("ITALIC", value))
        m_logFont.lfItalic = TRUE;
    if (GetAttr("UNDERLINE", value))
        m_logFont.lfUnderline = TRUE;
    MakeFont();
}

int CSpanFont::GetID()
{
    int nID = -1;
    if (!GetAttr("ID", nID))
        return -1;
    return nID;
}

BOOL CSpanFont::LookupSize(CSize zoom, int& nSize) const
{
    return const_cast<CSpanFont*>(this)->m_sizes.Lookup(zoom, nSize);
}

UINT CSpanFont::Restore(CQuireXMLNode* pElement, CIDEGINode* pNode)
{
    // The element's attributes came in with Initialize; the MARK children
    // are the span's.
    return CSpan::Restore(pElement, pNode);
}

void CSpanFont::Save(CQuireXMLNode* pParent)
{
    if (pParent == NULL)
        return;
    CQuireXMLNode* pElement = new CQuireXMLNode("SPANFONT", NULL, pParent);
    pElement->SetAttr("SIZE", m_nSize);
    pElement->SetAttr("ID", GetID());
    if (m_logFont.lfWeight >= FW_BOLD)
        pElement->SetAttr("BOLD", "1");
    if (m_logFont.lfItalic)
        pElement->SetAttr("ITALIC", "1");
    if (m_logFont.lfUnderline)
        pElement->SetAttr("UNDERLINE", "1");
    m_nEscapement = m_logFont.lfEscapement;
    if (m_nEscapement != 0)
        pElement->SetAttr("ESCAPEMENT", m_nEscapement);
    CString value;
    if (GetAttr("SUPERSCRIPT", value))
        pElement->SetAttr("SUPERSCRIPT", "1");
    if (GetAttr("SUBSCRIPT", value))
        pElement->SetAttr("SUBSCRIPT", "1");
    SaveStruct(pElement);
}

BOOL CSpanFont::Appearance(CDC* pDC, CIDEG* pLeaf)
{
    if (pDC != NULL && m_pFont != NULL && IsInside(pLeaf, 0, FALSE))
        pDC->SelectObject(m_pFont);
    return FALSE;
}

// Each zoom is fitted once; later passes reuse the size in m_sizes. Fitting measures at screen
// resolution, so the height is worked out again here for the resolution of the context.
BOOL CSpanFont::FormatAfter(CIDEG*, CGraphicsContext* pContext)
{
    if (pContext == NULL)
        return FALSE;
    delete m_pFont;
    m_pFont = NULL;
    m_logFont.lfEscapement = m_nEscapement + pContext->m_nRotation;
    int nSize = 0;
    if (m_sizes.Lookup(pContext->m_zoom, nSize))
        m_nSize = nSize;
    else
        ScaleFont(pContext);
    m_logFont.lfHeight = -MulDiv(m_nSize, pContext->m_resolution.cy, 72);
    MakeFont();
    return FALSE;
}

// Measures the words with the current description. A positive result means the font can grow, a
// negative one that it must shrink, and 0 that it can stay.
int CSpanFont::FontSizeCheck(CDC* pDC)
{
    CIDEGLeaf* pFirst = m_start.GetNode() != NULL ? m_start.GetNode()->First() : NULL;
    CIDEGLeaf* pLast = m_end.GetNode() != NULL ? m_end.GetNode()->Last() : NULL;
    if (pDC == NULL || pFirst == NULL || pLast == NULL)
        return 0;
    int nSaved = pDC->SaveDC();
    CFont font;
    LOGFONT description = m_logFont;
    if (font.CreateFontIndirect(&description))
        pDC->SelectObject(&font);
    double angle = m_nEscapement * 3.1415926535 / 1800;
    double c = fabs(cos(angle)), s = fabs(sin(angle));
    // Brings the angle into 0 to 3599 tenths of a degree, so -900 becomes 2700 and is recognised
    // as vertical.
    int nTurned = ((m_nEscapement % 3600) + 3600) % 3600;
    BOOL bVertical = nTurned == 900 || nTurned == 2700;
    int nRoom = 0, nOver = 0;
    stored::ForEachLeaf<CIDEGLeafTextNLM>(pFirst, pLast, [&](CIDEGLeafTextNLM* pWord) {
        CRect box = pWord->GetBoundingBox();
        const char* text = pWord->GetText();
        if (box.Width() <= 0 || box.Height() <= 0 || text == NULL || *text == '\0')
            return;
        CSize extent = pDC->GetTextExtent(text, (int)strlen(text));
        int w = extent.cx, h = extent.cy;
        if (m_nEscapement != 0)
        {
            // GetTextExtent measures as if the text were level, so the turned extent is computed
            // here. At 900 the cosine is about 0 and the sine 1, which swaps width and height.
            int wt = (int)(w * c + h * s);
            int ht = (int)(w * s + h * c);
            w = wt;
            h = ht;
        }
        int nBox = bVertical ? box.Height() : box.Width();
        int nText = bVertical ? h : w;
        // For a box of 100, text of 101 is over and text of 85 has room; from 90 to 100 it counts
        // for neither.
        if (nBox < nText)
            nOver++;
        else if (0.9 * nBox > nText)
            nRoom++;
    });
    pDC->RestoreDC(nSaved);
    // One overflowing word outweighs up to 19 roomy ones: 30 roomy and 1 over give 10, while 30
    // and 2 give -10.
    return nRoom - 20 * nOver;
}

BOOL CSpanFont::ScaleFont(CGraphicsContext* pContext)
{
    if (pContext == NULL)
        return FALSE;
    // A client device context of the main window (the screen's without one).
    stored::CScopedWindowDC screen(stored::MainWindow());
    CDC* pDC = screen.Get();
    int nDpi = ScreenDpiY();
    BOOL bChanged = FALSE;
    // Starts the search near the goal: size 12 going from zoom 100 to 150 begins at 18.
    if (pContext->m_zoom != pContext->m_lastZoom && pContext->m_lastZoom.cy != 0)
    {
        m_nSize = MulDiv(m_nSize, pContext->m_zoom.cy, pContext->m_lastZoom.cy);
        m_logFont.lfHeight = -MulDiv(m_nSize, nDpi, 72);
        bChanged = TRUE;
    }
    int d = FontSizeCheck(pDC);
    // d holds the measure before the last step and e the one after it. The loop goes on while both
    // have the same sign.
    int e = d;
    // Bounded: a measure that never overflows (or never fits) ends at the
    // largest size (or at 1), and no fitting tries more than MaxSteps sizes.
    for (int nStep = 0; e != 0 && (e > 0) == (d > 0) && nStep < MaxSteps; nStep++)
    {
        int nNext = m_nSize + (e > 0 ? 1 : -1);
        if (nNext < 1 || nNext > MaxPoints)
        {
            m_nSize = nNext < 1 ? 1 : MaxPoints;
            m_logFont.lfHeight = -MulDiv(m_nSize, nDpi, 72);
            d = e;
            break;
        }
        m_nSize = nNext;
        m_logFont.lfHeight = -MulDiv(m_nSize, nDpi, 72);
        bChanged = TRUE;
        d = e;
        e = FontSizeCheck(pDC);
    }
    // Measures of 5, 2 and -18 at sizes 10, 11 and 12 end with d = 2 and e = -18, so 11 is kept.
    // When shrinking, the size that ends the loop already fits and stays.
    if (d > 0 && e < 0)
    {
        // The last step made the text overflow: one back.
        if (m_nSize > 1)
            m_nSize--;
        m_logFont.lfHeight = -MulDiv(m_nSize, nDpi, 72);
    }
    m_sizes.SetAt(pContext->m_zoom, m_nSize);
    return bChanged;
}

// Copies the fitted values but builds a separate CFont, since each span deletes its own.
void CSpanFont::TakeFrom(CSpanFont* pOther)
{
    m_nSize = pOther->m_nSize;
    m_nEscapement = pOther->m_nEscapement;
    m_logFont = pOther->m_logFont;
    MakeFont();
}

CSpan* CSpanFont::Split(CIDEGLeaf* pLeaf, BOOL bBefore)
{
    CSpanFont* pNew = KindOf<CSpanFont>(CSpan::Split(pLeaf, bBefore));
    if (pNew != NULL)
        pNew->TakeFrom(this);
    return NULL;
}

BOOL CSpanFont::OnLButtonDown(CCodexEvent*)
{
    return FALSE;
}
