// Highlights, hyperlinks, metadata and the text selection.
#include "Engine.h"
#include "ClassLib.h"
#include "ContentShared.h"
#include "PhaseWalk.h"
#include "ShellLink.h"
#include "SpanKinds.h"

#include <ContentRes.h>

// Gives spans a look and a behaviour: marker colour, clickable link, named metadata and text
// selection. In the image display colours are combined with the finished page by raster
// operations; in the text display they lie under the words or become the text colour. Each kind
// starts from profile defaults in Init, which the stored attributes of highlights and links
// override in BuildBefore. Save rebuilds the attributes from the members. CSpan::Split creates its
// pieces through the serial class information declared here, and the overrides then fill in what
// the defaults miss.
IMPLEMENT_SERIAL(CSpanHighlight, CSpan, 1)
IMPLEMENT_SERIAL(CSpanHyperlink, CSpan, 1)
IMPLEMENT_SERIAL(CSpanMetaData, CSpan, 1)
IMPLEMENT_SERIAL(CSpanSelection, CSpan, 1)

COLORREF CSpanMetaData::s_crColor = RGB(0, 255, 0);

namespace
{
// Operation codes for PatBlt. AND turns white paper into the colour and keeps black print black;
// OR keeps the paper white and turns black print into the colour. Painting the same area twice
// gives the same result as once.
const DWORD RopDestAndPattern = 0xA000C9;
const DWORD RopDestOrPattern = 0xFA0089;

// Bit 0 of the display mode: the page image is shown, else the text.
BOOL ShowsImage(CGraphicsContext* pContext)
{
    return pContext != NULL && (pContext->m_nDisplay & 1) != 0;
}

int ProfileInt(const char* section, const char* entry, int nDefault)
{
    CWinApp* pApp = AfxGetApp();
    return pApp != NULL ? (int)pApp->GetProfileInt(section, entry, nDefault) : nDefault;
}

BOOL ShiftHeld(CCodexEvent* pEvent)
{
    return pEvent != NULL && pEvent->m_pMessage != NULL &&
           (pEvent->m_pMessage->wParam & MK_SHIFT) != 0;
}

// Puts a span between two marks (a span without layer has no layer to go
// into first).
void MoveTo(CSpan* pSpan, CMark* pStart, CMark* pEnd)
{
    if (pStart != NULL && pEnd != NULL)
        pSpan->Move(pStart, pEnd);
}
}

// ---------------------------------------------------------------------------
// CSpanHighlight

void CSpanHighlight::Init()
{
    // COLORREF keeps red in the lowest byte, so the default 0xFFFF is red plus green, which is
    // yellow.
    m_crColor = (COLORREF)GETPROFILELONG("Annotation-Highlight", "Color", 0xFFFF);
}

CSpanHighlight::CSpanHighlight()
{
    Init();
}

CSpanHighlight::CSpanHighlight(CLayer* pLayer)
{
    Init();
    // The layer is only noted here; the span enters it in Attach.
    m_pLayer = pLayer;
}

CSpanHighlight::CSpanHighlight(CSpan* pSpan)
    : CSpan(*pSpan)
{
    Init();
}

CSpanHighlight::CSpanHighlight(CMark* pStart, CMark* pEnd, CLayer* pLayer)
{
    Init();
    m_pLayer = pLayer;
    MoveTo(this, pStart, pEnd);
}

CSpanHighlight::~CSpanHighlight()
{
}

void CSpanHighlight::SetColor(COLORREF colour)
{
    // An unchanged colour must not mark the document as modified.
    if (colour == m_crColor)
        return;
    m_crColor = colour;
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        pDoc->SetModifiedFlag();
    Repaint();
}

void CSpanHighlight::BuildBefore(CIDEGINode* pRoot)
{
    // The colour is settled before the base class attaches the span. A highlight stored without
    // BKCOLOR follows the profile.
    int nColour = 0;
    m_crColor = GetAttr("BKCOLOR", nColour)
        ? (COLORREF)nColour
        : (COLORREF)GETPROFILELONG("Annotation-Highlight", "Color", 0xFFFF);
    CSpan::BuildBefore(pRoot);
}

void CSpanHighlight::Save(CQuireXMLNode* pParent)
{
    // Clearing first keeps outdated attributes out of the element; the live colour is in
    // m_crColor, as SetColor does not touch the attributes.
    m_attributes.RemoveAll();
    SetAttr("BKCOLOR", (int)m_crColor);
    CBehavior::Save(pParent);
}

BOOL CSpanHighlight::PaintBefore(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode)
{
    // In the text display the colour lies under the text.
    if (m_bVisible && pContext != NULL && !ShowsImage(pContext))
        RasterOp(pDC, m_crColor, PATCOPY);
    return CSpan::PaintBefore(pDC, pContext, pNode);
}

BOOL CSpanHighlight::PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode)
{
    // Over the image like a marker.
    if (m_bVisible && ShowsImage(pContext))
        RasterOp(pDC, m_crColor, RopDestAndPattern);
    return CSpan::PaintAfter(pDC, pContext, pNode);
}

CSpan* CSpanHighlight::Split(CIDEGLeaf* pLeaf, BOOL bBefore)
{
    CSpanHighlight* pNew = KindOf<CSpanHighlight>(CSpan::Split(pLeaf, bBefore));
    if (pNew != NULL)
        pNew->m_crColor = m_crColor;
    return pNew;
}

// ---------------------------------------------------------------------------
// CSpanHyperlink

void CSpanHyperlink::Init()
{
    m_bPressed = FALSE;
    m_crColor = (COLORREF)GETPROFILELONG("Annotation-Hyperlink", "Color", 0xFF0000);
    // Lifts every channel to at least 0x80, so blue 0xFF0000 becomes the lighter 0xFF8080 while
    // pressed.
    m_crPressed = m_crColor | 0x808080;
    m_bUnderline = ProfileInt("Annotation-Hyperlink", "Underline", 1) != 0;
}

CSpanHyperlink::CSpanHyperlink()
{
    Init();
}

CSpanHyperlink::CSpanHyperlink(CSpan* pSpan, CString url)
    : CSpan(*pSpan), m_strURL(url)
{
    Init();
    SetAttr("URL", url);
}

CSpanHyperlink::~CSpanHyperlink()
{
}

int CSpanHyperlink::GetPriority()
{
    return 2;
}

void CSpanHyperlink::SetLink(const CString& url, COLORREF colour, BOOL bUnderline)
{
    // Reduces any non-zero value to 1; otherwise 2 and 1 would compare as different and modify the
    // document for nothing.
    bUnderline = bUnderline != FALSE;
    if (url == m_strURL && colour == m_crColor && bUnderline == m_bUnderline)
        return;
    m_strURL = url;
    m_crColor = colour;
    m_crPressed = colour | 0x808080;
    m_bUnderline = bUnderline;
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        pDoc->SetModifiedFlag();
    Repaint();
}

void CSpanHyperlink::BuildBefore(CIDEGINode* pRoot)
{
    CString url;
    if (!GetAttr("URL", url))
        return;   // stays in its layer, never attached
    m_strURL = url;
    int nValue = 0;
    m_crColor = GetAttr("FGCOLOR", nValue)
        ? (COLORREF)nValue
        : (COLORREF)GETPROFILELONG("Annotation-Hyperlink", "Color", 0xFF0000);
    m_crPressed = m_crColor | 0x808080;
    // The link's own choice when it was stored with one.
    if (GetAttr("UNDERLINE", nValue))
        m_bUnderline = nValue != 0;
    CSpan::BuildBefore(pRoot);
}

void CSpanHyperlink::Save(CQuireXMLNode* pParent)
{
    m_attributes.RemoveAll();
    // All three are written even when they equal the defaults, so that a reader with other profile
    // settings sees the same link.
    SetAttr("URL", m_strURL);
    SetAttr("FGCOLOR", (int)m_crColor);
    SetAttr("UNDERLINE", m_bUnderline ? 1 : 0);
    CBehavior::Save(pParent);
}

BOOL CSpanHyperlink::IsOver(CCodexEvent* pEvent)
{
    // With Shift held the link does not respond. A TRUE result also guarantees that document,
    // event and point exist, which OnMouseMove relies on.
    CCodexDoc* pDoc = GetDocument();
    return pDoc != NULL && pEvent != NULL && pEvent->m_pPoint != NULL && !ShiftHeld(pEvent) &&
           IsInside(*pEvent->m_pPoint, pDoc->GetPageNumber());
}

void CSpanHyperlink::RepaintRect()
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return;
    CRect rect = GetRect();
    pDoc->Repaint(&rect, 3);
}

BOOL CSpanHyperlink::OnMouseMove(CCodexEvent* pEvent)
{
    if (!IsOver(pEvent))
        return FALSE;
    CCodexDoc* pDoc = GetDocument();
    // The capture brings OnCaptureChanged when it ends, and that is where the status text is
    // cleared again.
    SetCapture();
    pDoc->SetStatusText(m_strURL);
    pDoc->SetCurrentCursor(
        ::LoadCursorA(GetResourceHandle(RUNTIME_CLASS(CSpanHyperlink)),
                      MAKEINTRESOURCE(IDC_CONTENT_LINK)));
    return TRUE;
}

BOOL CSpanHyperlink::OnLButtonDown(CCodexEvent* pEvent)
{
    // The base class decides first whether the press belongs to this span. The flag then switches
    // painting to m_crPressed.
    if (!CContextListener::OnLButtonDown(pEvent) || ShiftHeld(pEvent))
        return FALSE;
    m_bPressed = TRUE;
    RepaintRect();
    return TRUE;
}

BOOL CSpanHyperlink::OnLButtonUp(CCodexEvent* pEvent)
{
    // The link opens only if the press began on it and the release is still over it. A release
    // elsewhere leaves the flag to OnCaptureChanged.
    if (!m_bPressed || !IsOver(pEvent))
        return FALSE;
    // A link from a document is opened only when it leads to a browser or a
    // mail program; anything else never reaches the shell.
    CCodexDoc* pDoc = GetDocument();
    OpenLink(pDoc != NULL ? pDoc->GetViewWindow() : NULL, m_strURL);
    m_bPressed = FALSE;
    RepaintRect();
    return TRUE;
}

BOOL CSpanHyperlink::OnLButtonDblClk(CCodexEvent* pEvent)
{
    // Windows sends a double click in place of the second button-down, so the press is made up
    // here. Clearing the flag afterwards, even when OnLButtonUp declined, keeps the button-up that
    // follows from opening the link again.
    m_bPressed = TRUE;
    BOOL bResult = OnLButtonUp(pEvent);
    m_bPressed = FALSE;
    return bResult;
}

BOOL CSpanHyperlink::OnCaptureChanged(CCodexEvent* pEvent)
{
    if (!CContextListener::OnCaptureChanged(pEvent))
        return FALSE;
    m_bPressed = FALSE;
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        pDoc->SetStatusText("");
    return TRUE;
}

BOOL CSpanHyperlink::PaintBefore(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode)
{
    if (m_bVisible && pContext != NULL)
    {
        // The tint is for the image alone, as Appearance colours the words in the text display.
        // The underline is drawn in both.
        COLORREF colour = m_bPressed ? m_crPressed : m_crColor;
        if (ShowsImage(pContext))
            RasterOp(pDC, colour, RopDestOrPattern);
        if (m_bUnderline)
            Underline(pDC, colour);
    }
    return CSpan::PaintBefore(pDC, pContext, pNode);
}

BOOL CSpanHyperlink::Appearance(CDC* pDC, CIDEG* pLeaf)
{
    if (pDC != NULL && m_bVisible && IsInside(pLeaf, 0, FALSE))
        pDC->SetTextColor(m_bPressed ? m_crPressed : m_crColor);
    return FALSE;
}

CSpan* CSpanHyperlink::Split(CIDEGLeaf* pLeaf, BOOL bBefore)
{
    CSpanHyperlink* pNew = KindOf<CSpanHyperlink>(CSpan::Split(pLeaf, bBefore));
    if (pNew != NULL)
    {
        // The look and the address live in members that BuildBefore normally fills, and
        // BuildBefore is not run for a piece made by Split.
        pNew->m_crColor = m_crColor;
        pNew->m_crPressed = m_crPressed;
        pNew->m_bUnderline = m_bUnderline;
        pNew->m_strURL = m_strURL;
    }
    return pNew;
}

// ---------------------------------------------------------------------------
// CSpanMetaData

void CSpanMetaData::Init()
{
    // A linked span covers text between marks. An unlinked one carries its own text and is listed
    // at the document root through m_pRoot.
    m_bLinked = FALSE;
    m_pRoot = NULL;
    // The colour is shared by all metadata spans, so each construction reads it again for all of
    // them.
    s_crColor = (COLORREF)GETPROFILELONG("MetaData", "Color", 0x00FF00);
}

CSpanMetaData::CSpanMetaData()
{
    Init();
}

CSpanMetaData::CSpanMetaData(CSpan* pSpan, const char* name)
    : CSpan(*pSpan)
{
    Init();
    m_bLinked = TRUE;
    SetName(name);
}

CSpanMetaData::CSpanMetaData(CSpanMetaData* pOther)
    : CSpan(*pOther)
{
    Init();
    m_bLinked = TRUE;
    SetName(pOther->m_strName);
}

CSpanMetaData::CSpanMetaData(const char* name, const char* text)
{
    Init();
    SetName(name);
    m_strText = text != NULL ? text : "";
}

CSpanMetaData::~CSpanMetaData()
{
    SetRoot(NULL);
}

void CSpanMetaData::SetName(const char* name)
{
    // Member and attribute are set together so that they do not drift apart.
    m_strName = name != NULL ? name : "";
    SetAttr("NAME", m_strName);
}

void CSpanMetaData::SetRoot(CIDEG* pRoot)
{
    // m_pRoot must hold the new root on return, because Attach uses it straight away.
    stored::RelinkNode(this, m_pRoot, pRoot);
}

void CSpanMetaData::ForgetNode(CIDEG* pNode)
{
    // For an unlinked span the root was its whole attachment. If m_bAttached stayed TRUE, a later
    // Attach would return without listing it at a new root.
    if (pNode == m_pRoot)
    {
        m_pRoot = NULL;
        if (!m_bLinked)
            m_bAttached = FALSE;
    }
    CSpan::ForgetNode(pNode);
}

UINT CSpanMetaData::Restore(CQuireXMLNode* pElement, CIDEGINode* pNode)
{
    // Attributes are read first because LINKED decides what else is needed: marks for a linked
    // span, TEXT for an unlinked one. A missing NAME, LINKED or TEXT gives 5.
    UINT nResult = CBehavior::Restore(pElement, NULL);
    if (nResult != 0)
        return nResult;
    CString name;
    int nLinked = 0;
    if (!GetAttr("NAME", name) || !GetAttr("LINKED", nLinked))
        return 5;
    m_strName = name;
    m_bLinked = nLinked != 0;
    if (m_bLinked)
        return CSpan::Restore(pElement, pNode);
    // An unlinked span covers no text, so it has no marks to read: its text
    // is its own.
    CString text;
    if (!GetAttr("TEXT", text))
        return 5;
    m_strText = text;
    return 0;
}

void CSpanMetaData::Attach()
{
    if (m_bLinked)
    {
        CSpan::Attach();
        return;
    }
    // Mirrors CSpan::Attach with the root in place of the common ancestor. The layer again comes
    // first, so the span is kept there even while the document has no root.
    if (m_pLayer != NULL)
        m_pLayer->AddBehavior(this);
    CCodexDoc* pDoc = GetDocument();
    if (m_bAttached || pDoc == NULL || pDoc->GetRoot() == NULL)
        return;
    SetRoot(pDoc->GetRoot());
    m_pRoot->InsertActive(this, FALSE);
    m_bAttached = TRUE;
}

void CSpanMetaData::Remove()
{
    if (m_bLinked)
    {
        CSpan::Remove();
        return;
    }
    if (!m_bAttached)
        return;
    // ForgetNode may have cleared the root of a span.
    if (m_pRoot != NULL)
        m_pRoot->RemoveActive(this);
    SetRoot(NULL);
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        pDoc->Repaint(NULL, 3);
    m_bAttached = FALSE;
    if (m_pLayer != NULL)
        m_pLayer->RemoveBehavior(this);
}

CString CSpanMetaData::GetText()
{
    return m_bLinked ? CSpan::GetText() : m_strText;
}

void CSpanMetaData::Save(CQuireXMLNode* pParent)
{
    m_attributes.RemoveAll();
    SetAttr("LINKED", m_bLinked ? 1 : 0);
    SetAttr("NAME", m_strName);
    // Writes what Restore asks for: TEXT is needed only when there are no marks to take the text
    // from.
    if (!m_bLinked)
        SetAttr("TEXT", m_strText);
    CBehavior::Save(pParent);
}

BOOL CSpanMetaData::PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode)
{
    // Without mark nodes RasterOp returns at once, so an unlinked span paints nothing.
    if (m_bVisible && ShowsImage(pContext))
        RasterOp(pDC, s_crColor, RopDestOrPattern);
    return CSpan::PaintAfter(pDC, pContext, pNode);
}

BOOL CSpanMetaData::Appearance(CDC* pDC, CIDEG* pLeaf)
{
    if (pDC != NULL && m_bVisible && IsInside(pLeaf, 0, FALSE))
        pDC->SetTextColor(s_crColor);
    return FALSE;
}

CSpan* CSpanMetaData::Split(CIDEGLeaf* pLeaf, BOOL bBefore)
{
    CSpanMetaData* pNew = KindOf<CSpanMetaData>(CSpan::Split(pLeaf, bBefore));
    if (pNew != NULL)
    {
        // A default piece would be unlinked, and its Attach and GetText would then ignore the
        // marks.
        pNew->m_bLinked = m_bLinked;
        pNew->m_strName = m_strName;
        pNew->m_strText = m_strText;
    }
    return pNew;
}

// ---------------------------------------------------------------------------
// CSpanSelection

void CSpanSelection::Init()
{
    // The profile is the only source of this colour, so pieces made by Split get it from their
    // constructor and no override is needed.
    m_crColor = (COLORREF)GETPROFILELONG("Annotation-TextSelection", "Color", 0xFFFF00);
}

CSpanSelection::CSpanSelection()
{
    Init();
}

CSpanSelection::CSpanSelection(CSpan* pSpan)
    : CSpan(*pSpan)
{
    Init();
}

CSpanSelection::CSpanSelection(CLayer* pLayer)
{
    Init();
    m_pLayer = pLayer;
}

CSpanSelection::CSpanSelection(CMark* pStart, CMark* pEnd, CLayer* pLayer)
{
    Init();
    m_pLayer = pLayer;
    // With a missing mark the selection stays where its constructor left it, without a place.
    MoveTo(this, pStart, pEnd);
}

CSpanSelection::CSpanSelection(CIDEG* pNode1, int nOffset1, CIDEG* pNode2, int nOffset2,
                               CLayer* pLayer)
{
    Init();
    m_pLayer = pLayer;
    Move(pNode1, nOffset1, pNode2, nOffset2);
}

CSpanSelection::~CSpanSelection()
{
}

BOOL CSpanSelection::PaintBefore(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode)
{
    // Shown or not: the selection is always drawn.
    if (pContext != NULL && !ShowsImage(pContext))
        RasterOp(pDC, m_crColor, PATCOPY);
    return CSpan::PaintBefore(pDC, pContext, pNode);
}

BOOL CSpanSelection::PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode)
{
    // In the image display the colour has to come after the page, or the image would cover it; AND
    // keeps the print readable.
    if (ShowsImage(pContext))
        RasterOp(pDC, m_crColor, RopDestAndPattern);
    return CSpan::PaintAfter(pDC, pContext, pNode);
}
